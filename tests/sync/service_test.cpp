/*
 * Runs the background sync service for real, with stores in test directories and all traffic on
 * loopback, and watches it through its handle. Most scenarios start two services that learn of
 * each other from beacons, write to one store, announce the change and poll until the other store
 * shows it. Others put a plain server, a bare beacon socket or a direct sync round in place of the
 * second service, to isolate port choice, status text, change counting or beacon filtering. The
 * service works in its own threads, so results are awaited with a time limit, and every service is
 * stopped when its owner goes out of scope.
 */
#include "sync/beacon_socket.h"
#include "sync/blob.h"
#include "sync/peers.h"
#include "sync/sync_round.h"
#include "sync/sync_service.h"

#include "image/flatten.h"
#include "image/picture.h"
#include "records/records_json.h"
#include "store/store_files.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <thread>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;
using testing::code_from;
using testing::Device;

// Loopback only, ports of the kernel's choosing, short periods.
SyncOptions loopback_options(uint16_t listen_port, uint16_t beacon_to)
{
    SyncOptions options;
    options.bind_host = "127.0.0.1";
    options.first_http_port = 0;
    // With a first port of 0 one attempt is enough, as the kernel picks a free port.
    options.http_port_count = 1;
    options.beacon_port = listen_port;
    options.beacon_destination = {"127.0.0.1", beacon_to};
    options.tick = 20ms;
    options.beacon_period = 300ms;
    // Longer than the 10 seconds eventually waits by default, so a test cannot count on the
    // periodic round: it has to request one or announce a change.
    options.round_period = 60s;
    options.connect_timeout = 2s;
    options.request_timeout = 10s;
    options.pair_refusal_delay = 0ms;
    return options;
}

// Polls every 10 ms. The condition may run many times and is not called again once it has returned
// true, which matters for conditions that consume what they find, such as take_request.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline catches a condition that became true during the final
    // sleep.
    return condition();
}

// Stops the service at the end of the test, whatever happens in it.
struct Running
{
    explicit Running(SyncHandle started) : handle(std::move(started)) {}
    // A copy would stop the same service twice. Declaring these also suppresses the move
    // operations, so the fixtures build a Running in place with optional::emplace.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    ~Running() { handle.stop(); }

    SyncHandle handle;
};

uint16_t http_port_of(const SyncHandle& handle)
{
    // Remains 0 when the service found no port to serve on, which one of the tests below relies
    // on.
    uint16_t port = 0;
    handle.with_state([&](SyncState& state) { port = state.http_port; });
    return port;
}

// Takes a snapshot, so that several fields can be compared with each other while the service goes
// on changing its own state.
SyncState state_of(const SyncHandle& handle)
{
    SyncState copy;
    handle.with_state([&](SyncState& state) { copy = state; });
    return copy;
}

uint64_t rounds_of(const SyncHandle& handle)
{
    return state_of(handle).rounds;
}

// Two devices with the same code that find each other by beacons on loopback.
class TwoDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(save_sync_code(a.store, code));
        ASSERT_TRUE(save_sync_code(b.store, code));
        // Both ports are chosen before either service starts, because each one needs its own port
        // to listen on and the other's as its beacon destination.
        uint16_t a_listens = testing::free_udp_port();
        uint16_t b_listens = testing::free_udp_port();
        service_a.emplace(start_sync_service(a.dir.path(), loopback_options(a_listens, b_listens)));
        service_b.emplace(start_sync_service(b.dir.path(), loopback_options(b_listens, a_listens)));
    }
    void TearDown() override
    {
        // The services end while the devices whose directories they work in still exist.
        service_a.reset();
        service_b.reset();
    }

    // Folds a failed read and an absent note into nullopt, so a polling condition simply tries
    // again in both cases.
    std::optional<records::Note> note_at(const store::Store& store, const std::string& id)
    {
        auto note = store.get_note(id);
        return note ? *note : std::nullopt;
    }

    const SyncCode code = code_from(61);
    Device a;
    Device b;
    std::optional<Running> service_a;
    std::optional<Running> service_b;
};

TEST_F(TwoDevices, ANoteWrittenOnOneAppearsOnTheOther)
{
    // Without an HTTP port of its own, A would have no address to put in its beacons for B to read
    // from.
    ASSERT_NE(http_port_of(service_a->handle), 0);
    records::Note note = records::Note::create("Courses", "- [ ] pain", "");
    ASSERT_TRUE(a.store.save_note(note));
    service_a->handle.announce_change(a.store);

    ASSERT_TRUE(eventually([&] { return note_at(b.store, note.id).has_value(); }));
    EXPECT_EQ(*note_at(b.store, note.id), note);
    EXPECT_TRUE(eventually([&] { return service_b->handle.changes_seen() >= 1; }));
    // The trailing space closes the second number, so that "ok 1 10" would not match.
    EXPECT_TRUE(eventually([&] { return service_b->handle.status_text().starts_with("ok 1 1 "); }))
        << service_b->handle.status_text();
}

TEST_F(TwoDevices, AnEditOnBothKeepsTheNewer)
{
    records::Note note = records::Note::create("Plan", "v1", "");
    ASSERT_TRUE(a.store.save_note(note));
    service_a->handle.announce_change(a.store);
    ASSERT_TRUE(eventually([&] { return note_at(b.store, note.id).has_value(); }));

    records::Note on_a = note;
    on_a.body = "écrit sur A";
    ASSERT_TRUE(a.store.save_note(on_a));
    // B edits the copy it received, so both edits share the same id and the same starting point.
    records::Note on_b = *note_at(b.store, note.id);
    on_b.body = "écrit sur B, plus tard";
    // Puts B's copy 5000 ahead of the value held in on_a, so the winner is decided by modified and
    // not by which store was written last.
    on_b.modified = on_a.modified + 5000;
    ASSERT_TRUE(b.store.put_note(on_b));
    service_a->handle.announce_change(a.store);
    service_b->handle.announce_change(b.store);

    // The arrow is sound here: A wrote this note itself, so the optional is filled, and only its
    // body is awaited.
    ASSERT_TRUE(eventually([&] { return note_at(a.store, note.id)->body == on_b.body; }));
    ASSERT_TRUE(eventually([&] {
        return service_a->handle.status_text().starts_with("ok") &&
               service_b->handle.status_text().starts_with("ok");
    }));
    // One more round on each side after both had the newer copy changes nothing.
    const uint64_t rounds_a = rounds_of(service_a->handle);
    const uint64_t rounds_b = rounds_of(service_b->handle);
    service_a->handle.request_sync();
    service_b->handle.request_sync();
    // Both counters must pass the values read before the requests; otherwise the checks below
    // could run before any further round had finished.
    ASSERT_TRUE(eventually(
        [&] { return rounds_of(service_a->handle) > rounds_a && rounds_of(service_b->handle) > rounds_b; }));
    EXPECT_EQ(note_at(a.store, note.id)->body, on_b.body);
    EXPECT_EQ(note_at(b.store, note.id)->body, on_b.body);
}

TEST_F(TwoDevices, ADeletedNoteAndADrawnOverPhotoTravel)
{
    records::Note note = records::Note::create("Vacances", "", "");
    ASSERT_TRUE(a.store.save_note(note));
    std::string picture = testing::png_picture(60, 40, Qt::white);
    auto photo = a.store.add_image(note.id, picture, image::picture_as_png);
    ASSERT_TRUE(photo);
    std::vector<records::Stroke> strokes{
        records::Stroke{.color = 0x2f6bffff, .width = 8, .highlighter = true, .points = {{5, 5}, {50, 30}}}};
    ASSERT_TRUE(a.store.set_image_strokes(photo->id, strokes, image::flatten_strokes));
    // The note is trashed before anything is announced, and its picture must travel all the same,
    // with its strokes.
    ASSERT_TRUE(a.store.trash_note(note.id));
    service_a->handle.announce_change(a.store);

    // Note and image are separate records and may land at different moments, so the condition
    // waits for both. For the image, the first star unwraps the read result and the second the
    // optional within.
    ASSERT_TRUE(eventually([&] {
        auto received = note_at(b.store, note.id);
        auto image = b.store.get_image(photo->id);
        return received && received->deleted && image && *image && (*image)->strokes == strokes;
    }));
    // The original must arrive byte for byte, without the strokes. The drawn-over version is then
    // compared with a fresh flattening of the same picture, so both files on B are accounted for.
    EXPECT_EQ(*store::read_whole_file(*b.store.original_image_path(photo->id)),
              *store::read_whole_file(*a.store.original_image_path(photo->id)));
    EXPECT_EQ(*store::read_whole_file(*b.store.image_path(photo->id)),
              *image::flatten_strokes(picture, strokes));
}

TEST_F(TwoDevices, ABadPictureIsSkippedReportedAndDoesNotBlockWhatFollows)
{
    // The rounds that follow the devices finding each other come first: one of them falling
    // between the spoiling of the file and the new revision below would see a second bad record.
    ASSERT_TRUE(eventually([&] {
        return service_a->handle.status_text().starts_with("ok 1 1") &&
               service_b->handle.status_text().starts_with("ok 1 1");
    }));
    records::Note owner = records::Note::create("photo abîmée", "", "");
    ASSERT_TRUE(a.store.save_note(owner));
    auto photo = a.store.add_image(owner.id, testing::png_picture(4, 4, Qt::red), image::picture_as_png);
    ASSERT_TRUE(photo);
    // Only the file is spoiled; the image's row in A's store stays valid, so A still offers the
    // picture to B.
    ASSERT_TRUE(store::write_whole_file(*a.store.original_image_path(photo->id), "ceci n'est pas une image"));
    // Storing the image again with a later modified gives it a new revision after the spoiling and
    // before the note that follows, so B meets the bad record first.
    photo->modified += 1;
    ASSERT_TRUE(a.store.put_image(*photo));
    records::Note after = records::Note::create("écrite après", "", "");
    ASSERT_TRUE(a.store.save_note(after));
    service_a->handle.announce_change(a.store);

    ASSERT_TRUE(eventually([&] { return note_at(b.store, after.id).has_value(); }));
    // The read itself must succeed; it is the optional inside that has to be empty.
    EXPECT_FALSE(*b.store.get_image(photo->id));
    EXPECT_TRUE(eventually([&] { return service_b->handle.status_text().ends_with(" · 1 ignoré(s)"); }))
        << service_b->handle.status_text();

    // A second announcement after the bad record shows that B keeps advancing, and did not merely
    // finish the page it was on.
    records::Note later = records::Note::create("encore après", "", "");
    ASSERT_TRUE(a.store.save_note(later));
    service_a->handle.announce_change(a.store);
    EXPECT_TRUE(eventually([&] { return note_at(b.store, later.id).has_value(); }));
}

TEST_F(TwoDevices, AHostThatCopiesBeaconsNeitherStallsNorSkips)
{
    // A host on loopback repeats A's beacons with its own port and answers with records that do
    // not decrypt, under huge revisions, always announcing more.
    const std::string copied = ensure_device_id(a.store);
    httplib::Server fake;
    // Any path but hello gets the same page for ever: one record at revision 2^60 encrypted under
    // another code, with more set to true. Following more without a stop would never end, and
    // adopting that revision as a cursor would skip every real note of A.
    fake.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.path.ends_with("/hello")) {
            res.set_content(json{{"device", copied}, {"push", false}}.dump(), "application/json");
            return;
        }
        json records = json::array({records::Record{int64_t{1} << 60, *encrypt_blob(code_from(62), "{}")}});
        res.set_content(json{{"device", copied}, {"records", records}, {"more", true}}.dump(),
                        "application/json");
    });
    // Binding is separate from listening so that the port is known here, before the serving thread
    // starts, and can go into the copied beacon.
    int fake_port = fake.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { fake.listen_after_bind(); });

    uint16_t b_listens = service_b->handle.options().beacon_port;
    auto copier = BeaconSocket::bind("127.0.0.1", 0, false);
    ASSERT_TRUE(copier);
    records::Beacon beacon{.c = "tesmora1",
                           .b = beacon_id(code),
                           .d = copied,
                           .p = static_cast<uint16_t>(fake_port),
                           .ch = true};
    // Atomic because this thread clears it while the repeating thread reads it.
    std::atomic<bool> copying{true};
    std::thread repeating([&] {
        while (copying.load()) {
            copier->send_to(beacon.serialize(records::JsonLayout::compact), {"127.0.0.1", b_listens});
            // Fifteen copies for each 300 ms beacon period of A, so the false address is kept in
            // front of B all the time.
            std::this_thread::sleep_for(20ms);
        }
    });

    records::Note note = records::Note::create("vraie", "", "");
    ASSERT_TRUE(a.store.save_note(note));
    service_a->handle.announce_change(a.store);
    // Kept in a variable instead of asserted at once: an early return here would destroy two
    // threads that are still joinable, and std::terminate would end the whole program.
    bool arrived = eventually([&] { return note_at(b.store, note.id).has_value(); });
    copying = false;
    repeating.join();
    // stop() has an effect only on a server that is running; called too soon, it would leave the
    // join below waiting on a server that starts afterwards.
    while (!fake.is_running())
        std::this_thread::sleep_for(1ms);
    fake.stop();
    serving.join();
    EXPECT_TRUE(arrived);
    // A page's notes are written before the cursor that follows them: the note may be seen first.
    ASSERT_TRUE(eventually([&] { return b.store.meta_get("sync_cursor:" + copied).has_value(); }));
    auto cursor = b.store.meta_get("sync_cursor:" + copied);
    ASSERT_TRUE(cursor);
    // The cursor is stored under the device id, which A and the fake host share. A value below
    // 2^60 shows that the fake page did not move it.
    EXPECT_LT(std::stoll(*cursor), int64_t{1} << 60);
}

TEST(Service, TakesTheFirstFreePortAndAdvertisesIt)
{
    Device device;
    ASSERT_TRUE(save_sync_code(device.store, code_from(63)));
    uint16_t first = 0;
    std::unique_ptr<SyncServer> taken[2];
    // Three consecutive free ports, the first two then held by others.
    for (int attempt = 0; attempt < 50; ++attempt) {
        first = testing::free_tcp_port();
        // Leaves room for the additions below and for the ten candidate ports the service will be
        // given, without passing 65535.
        if (first > 65000) continue;
        taken[0] = SyncServer::bind("127.0.0.1", first);
        taken[1] = SyncServer::bind("127.0.0.1", static_cast<uint16_t>(first + 1));
        // Only probes that the port is free: this server is destroyed at the end of the iteration,
        // which leaves first + 2 open to the service.
        auto third = SyncServer::bind("127.0.0.1", static_cast<uint16_t>(first + 2));
        if (taken[0] && taken[1] && third) break;
        // Releases whatever was bound, so a failed attempt holds no ports during the next one.
        taken[0].reset();
        taken[1].reset();
    }
    ASSERT_TRUE(taken[0] && taken[1]);

    // Bound before the service starts, so that its very first beacon is received here.
    auto listener = BeaconSocket::bind("127.0.0.1", 0, false);
    ASSERT_TRUE(listener);
    SyncOptions options = loopback_options(testing::free_udp_port(), listener->port());
    options.first_http_port = first;
    options.http_port_count = 10;
    Running service{start_sync_service(device.dir.path(), options)};
    // Candidates are tried upward from first: with first and first + 1 held, the third is taken,
    // and the beacon below must carry that same number.
    EXPECT_EQ(http_port_of(service.handle), first + 2);

    std::string datagram;
    std::string sender;
    ASSERT_TRUE(listener->receive(datagram, sender, 1024));
    auto beacon = records::parse_beacon(datagram);
    ASSERT_TRUE(beacon);
    EXPECT_EQ(beacon->c, "tesmora1");
    EXPECT_EQ(beacon->b, beacon_id(code_from(63)));
    EXPECT_EQ(beacon->d, ensure_device_id(device.store));
    EXPECT_EQ(beacon->p, first + 2);
    // No change has been announced yet, so the flag is still down; the loop below waits for it to
    // rise.
    EXPECT_FALSE(beacon->ch);
    EXPECT_EQ(sender, "127.0.0.1");

    service.handle.announce_change(device.store);
    bool change_seen = false;
    // Beacons sent before the announcement may still be queued with the flag down, so up to 20 are
    // read, stopping at the first that carries it.
    for (int i = 0; i < 20 && !change_seen; ++i) {
        ASSERT_TRUE(listener->receive(datagram, sender, 1024));
        change_seen = records::parse_beacon(datagram)->ch;
    }
    EXPECT_TRUE(change_seen);
}

TEST(Service, WithoutAnyPortItStillRunsRounds)
{
    Device device;
    ASSERT_TRUE(save_sync_code(device.store, code_from(64)));
    // Holds a port of the kernel's choosing for the whole test; it is then the only candidate the
    // service gets, so its search must fail.
    auto taken = SyncServer::bind("127.0.0.1", 0);
    ASSERT_TRUE(taken);
    uint16_t port = taken->port();
    SyncOptions options = loopback_options(testing::free_udp_port(), testing::free_udp_port());
    options.first_http_port = port;
    options.http_port_count = 1;
    Running service{start_sync_service(device.dir.path(), options)};
    EXPECT_EQ(http_port_of(service.handle), 0);
    // Reaching "searching" takes a round, which shows that the worker goes on without a server.
    EXPECT_TRUE(eventually([&] { return service.handle.status_text() == "searching"; }));
}

TEST(Service, StatusFollowsTheCodeAndTheRounds)
{
    Device device;
    Device peer;
    SyncOptions options = loopback_options(testing::free_udp_port(), testing::free_udp_port());
    Running service{start_sync_service(device.dir.path(), options)};
    // Ticks without a code leave the status off.
    ASSERT_TRUE(eventually([&] { return state_of(service.handle).ticks >= 2; }));
    EXPECT_EQ(service.handle.status_text(), "");

    ASSERT_TRUE(save_sync_code(device.store, code_from(65)));
    ASSERT_TRUE(save_sync_code(peer.store, code_from(65)));
    // The first round after the code appears runs at once: the request flag starts raised.
    EXPECT_TRUE(eventually([&] { return service.handle.status_text() == "searching"; }));

    testing::RunningServer peer_server(peer.dir.path());
    // One address answers and the other, on port 1, is expected to refuse, which gives the "ok 1 2
    // " awaited below: one peer reached out of two.
    ASSERT_TRUE(save_sync_peers(device.store, {peer_server.address(), "127.0.0.1:1"}));
    records::Note note = records::Note::create("chez le pair", "", "");
    ASSERT_TRUE(peer.store.save_note(note));
    service.handle.request_sync();
    EXPECT_TRUE(eventually([&] { return service.handle.status_text().starts_with("ok 1 2 "); }))
        << service.handle.status_text();
    EXPECT_EQ(service.handle.changes_seen(), 1u);

    // The code is removed from the store while the service runs, and the status must go back to
    // empty without a restart.
    ASSERT_TRUE(clear_sync_code(device.store));
    EXPECT_TRUE(eventually([&] { return service.handle.status_text().empty(); }));
}

TEST(Service, ChangesSeenCountsPushesReceivedButNotRecordsAlreadyKnown)
{
    Device device;
    Device peer;
    ASSERT_TRUE(save_sync_code(device.store, code_from(66)));
    ASSERT_TRUE(save_sync_code(peer.store, code_from(66)));
    SyncOptions options = loopback_options(testing::free_udp_port(), testing::free_udp_port());
    Running service{start_sync_service(device.dir.path(), options)};
    // The service is never told of the peer: its beacons go to an unrelated port and no address is
    // saved. What it counts can therefore only have been pushed to it.
    std::string address = "127.0.0.1:" + std::to_string(http_port_of(service.handle));

    records::Note note = records::Note::create("poussée", "", "");
    ASSERT_TRUE(peer.store.save_note(note));
    RoundOptions quick;
    quick.connect_timeout = 2s;
    auto round = sync_with_peers(peer.store, {address}, quick);
    ASSERT_TRUE(round);
    EXPECT_EQ(round->reached, 1u);
    EXPECT_TRUE(eventually([&] { return service.handle.changes_seen() == 1; }));

    // Rewinds the peer's record of what it has already pushed to this device, so the next round
    // sends the same note again. It is already known there, and the count must stay at 1.
    ASSERT_TRUE(peer.store.meta_set("sync_pushed:" + ensure_device_id(device.store), "0"));
    // The push is answered once it is applied: the round's end shows what it wrote.
    auto again = sync_with_peers(peer.store, {address}, quick);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->reached, 1u);
    EXPECT_EQ(service.handle.changes_seen(), 1u);
}

// The listener alone: the worker sleeps for the whole test.
class Listener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(save_sync_code(device.store, code));
        SyncOptions options = loopback_options(testing::free_udp_port(), testing::free_udp_port());
        // Keeps the worker from waking by itself during the test, so what changes the state is the
        // beacons and the rounds they request.
        options.tick = 1h;
        service.emplace(start_sync_service(device.dir.path(), options));
        // The request flag starts raised; lowered here, it can later be read as the effect of a
        // beacon.
        service->handle.with_state([](SyncState& state) { state.sync_requested = false; });
        sender = BeaconSocket::bind("127.0.0.1", 0, false);
        ASSERT_TRUE(sender);
    }
    void send(const records::Beacon& beacon)
    {
        sender->send_to(beacon.serialize(records::JsonLayout::compact),
                        {"127.0.0.1", service->handle.options().beacon_port});
    }
    // For datagrams that are not a serialized Beacon, such as plain text or an oversized one.
    void send_raw(std::string_view datagram)
    {
        sender->send_to(datagram, {"127.0.0.1", service->handle.options().beacon_port});
    }
    records::Beacon beacon_of(const std::string& device_id, bool change, uint16_t port = 47915) const
    {
        return records::Beacon{
            .c = "tesmora1", .b = beacon_id(code), .d = device_id, .p = port, .ch = change};
    }
    SyncState state() const
    {
        SyncState copy;
        service->handle.with_state([&](SyncState& s) { copy = s; });
        return copy;
    }
    // Whether a request was raised since the last call: still waiting, or already taken by the
    // worker, which a request wakes for a round at once (a round under way is not counted yet).
    bool take_request()
    {
        bool requested = false;
        service->handle.with_state([&](SyncState& s) {
            // exchange reads the flag and lowers it in one step. The round count is recorded on
            // the next line whichever side was true, so one call uses up both signs of a request.
            requested = std::exchange(s.sync_requested, false) || s.rounds > rounds_seen_;
            rounds_seen_ = s.rounds;
        });
        return requested;
    }
    // Datagrams on loopback arrive in order: one more recognised beacon shows the earlier ones
    // were handled.
    void settle()
    {
        std::size_t before = state().peers.size();
        ++marker_;
        // Peers are listed by address and port, so each marker needs its own port for the list to
        // grow: the first comes from 1001, the second from 1002.
        send(beacon_of("marker-" + std::to_string(marker_), false, static_cast<uint16_t>(1000 + marker_)));
        ASSERT_TRUE(eventually([&] { return state().peers.size() > before; }));
        // The marker is a new peer: its request, and the round it wakes the worker for, are done.
        ASSERT_TRUE(eventually([&] { return take_request(); }));
    }

    const SyncCode code = code_from(67);
    Device device;
    std::optional<Running> service;
    std::unique_ptr<BeaconSocket> sender;
    int marker_ = 0;
    uint64_t rounds_seen_ = 0;
};

TEST_F(Listener, RecognisesPeersOfTheSameCodeOnly)
{
    // Four beacons that must be ignored, each for one reason: another vault's id, the device's own
    // id, a different protocol tag, and text that is not JSON. The first three also carry the
    // change flag, which must not help them.
    records::Beacon foreign = beacon_of("etranger", true);
    foreign.b = beacon_id(code_from(68));
    send(foreign);
    send(beacon_of(ensure_device_id(device.store), true));
    records::Beacon other_kind = beacon_of("autre", true);
    other_kind.c = "tesmora2";
    send(other_kind);
    send_raw("pas du json");
    // Longer than a datagram is read: cut, it no longer parses.
    std::string long_beacon = beacon_of("coupe", true).serialize(records::JsonLayout::compact);
    // Inserted just before the closing brace, so the text remains valid JSON; the assertion that
    // follows confirms it parses whole, leaving its length as the only reason for rejection.
    long_beacon.insert(long_beacon.size() - 1, ",\"x\":\"" + std::string(2000, 'x') + "\"");
    ASSERT_TRUE(records::parse_beacon(long_beacon));
    send_raw(long_beacon);
    settle();
    // The one peer is the marker that settle sent itself.
    EXPECT_EQ(state().peers.size(), 1u);

    send(beacon_of("pair", false, 47912));
    settle();
    SyncState seen = state();
    // The key joins the sender's address with the port named in the beacon, not the port the
    // datagram came from.
    ASSERT_TRUE(seen.peers.count("127.0.0.1:47912"));
    EXPECT_EQ(seen.peers.at("127.0.0.1:47912").device, "pair");
}

TEST_F(Listener, NewPeersAndChangesRaiseTheRequest)
{
    // A first beacon raises a request although its change flag is down: being new is enough.
    send(beacon_of("pair", false));
    ASSERT_TRUE(eventually([&] { return state().peers.count("127.0.0.1:47915") == 1; }));
    EXPECT_TRUE(eventually([&] { return take_request(); }));

    send(beacon_of("pair", false));
    settle();
    EXPECT_FALSE(take_request());

    // The peer is known by now, so only the change flag can account for this request.
    send(beacon_of("pair", true));
    ASSERT_TRUE(eventually([&] { return take_request(); }));

    // Port 0 is what a service without an HTTP server has; such a peer is still listed, under that
    // port.
    send(beacon_of("pair", false, 0));
    settle();
    EXPECT_TRUE(state().peers.count("127.0.0.1:0"));
}

TEST_F(Listener, ClearingTheCodeStopsAcceptingBeacons)
{
    ASSERT_TRUE(clear_sync_code(device.store));
    // settle cannot be used here, since without a code its marker would not be recognised either.
    // The count of datagrams read rises even for ignored beacons, so it shows that this one was
    // received.
    const uint64_t read_before = state().datagrams;
    send(beacon_of("pair", true));
    ASSERT_TRUE(eventually([&] { return state().datagrams > read_before; }));
    // The listener notices the cleared code while running: the same beacon would have added a peer
    // and raised a request a moment earlier.
    EXPECT_TRUE(state().peers.empty());
    EXPECT_FALSE(state().sync_requested);
}

} // namespace
} // namespace tesmora::sync
