/*
 * Checks a whole synchronisation round between stores, from reading peer addresses to the report
 * it returns. A round greets each peer at `/hello`, pulls pages of encrypted records from
 * `/changes`, then pushes its own records if the peer accepts them. Its progress is kept per peer
 * device id in the meta entries `sync_cursor:` and `sync_pushed:`, which many tests read back.
 * Running servers over real stores show that both sides converge, while fake peers give the
 * malformed, hostile or endless answers a real one wouldn't. A peer that fails is listed in the
 * report and doesn't make the round itself fail.
 */
#include "sync/blob.h"
#include "sync/peers.h"
#include "sync/sync_round.h"

#include "../store/counted_afresh.h"
#include "records/records_json.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace tesmora::sync {
namespace {

using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing::code_from;
using testing::Device;

TEST(PeerAddresses, BaseUrlTakesThePortItNamesOrTheDefault)
{
    struct Case
    {
        const char* address;
        const char* url;
    };
    for (const Case& c : {
             Case{"host", "http://host:47910"},
             Case{" http://host:47911/ ", "http://host:47911"},
             Case{"http://host/", "http://host:47910"},
             Case{"192.168.1.5:47912", "http://192.168.1.5:47912"},
             Case{"[fd7a:115c:a1e0::5]", "http://[fd7a:115c:a1e0::5]:47910"},
             Case{"[fd7a:115c:a1e0::5]:47912", "http://[fd7a:115c:a1e0::5]:47912"},
             Case{"serveur.tailnet.ts.net//", "http://serveur.tailnet.ts.net:47910"},
             Case{"HTTP://host", "http://HTTP://host:47910"},
         }) {
        EXPECT_EQ(peer_base_url(c.address), c.url) << c.address;
    }
}

// Empty pieces, such as the one between the two commas, are dropped. Saving writes the list back
// joined by single commas, and an empty list is stored as an empty string.
TEST(PeerAddresses, StoredListIsCutAtCommasBlanksAndLineEnds)
{
    Device device;
    EXPECT_TRUE(load_sync_peers(device.store).empty());
    ASSERT_TRUE(device.store.meta_set("sync_peers", "a, b\nc,,d "));
    std::vector<std::string> peers = load_sync_peers(device.store);
    EXPECT_EQ(peers, (std::vector<std::string>{"a", "b", "c", "d"}));
    ASSERT_TRUE(save_sync_peers(device.store, peers));
    EXPECT_EQ(device.store.meta_get("sync_peers"), "a,b,c,d");
    ASSERT_TRUE(save_sync_peers(device.store, {}));
    EXPECT_EQ(device.store.meta_get("sync_peers"), "");
}

// Short time-outs: every peer of these tests is on loopback.
RoundOptions quick()
{
    RoundOptions options;
    options.connect_timeout = 2s;
    options.request_timeout = 10s;
    return options;
}

// Returns the note as it was stored, so that a test can look up its id and compare it whole on the
// other device. It uses EXPECT because gtest's ASSERT macros need a function that returns void.
records::Note note_in(store::Store& store, const std::string& title, const std::string& body = "")
{
    records::Note note = records::Note::create(title, body, "");
    EXPECT_TRUE(store.put_note(note));
    return note;
}

// Two devices with the same sync code, without which neither could decrypt the other's records.
// Most tests start the round from `a` and serve `b`.
class Round : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(save_sync_code(a.store, code));
        ASSERT_TRUE(save_sync_code(b.store, code));
    }

    const SyncCode code = code_from(51);
    Device a;
    Device b;
};

// The peer list is empty as well, which by itself would be a success, so the error can only come
// from the missing code.
TEST_F(Round, NeedsACode)
{
    ASSERT_TRUE(clear_sync_code(a.store));
    auto round = sync_with_peers(a.store, {});
    ASSERT_FALSE(round);
    EXPECT_EQ(round.error().message(), "pas de synchro configurée");
}

// With a code but no address given or stored, the round succeeds and counts zero everywhere.
TEST_F(Round, NothingToTryIsAnEmptyReport)
{
    auto round = sync_with_peers(a.store, {}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->peers, 0u);
    EXPECT_EQ(round->reached, 0u);
    EXPECT_EQ(round->received, 0u);
}

TEST_F(Round, PullsThePeersNotesAndPushesItsOwn)
{
    testing::RunningServer served(b.dir.path());
    ASSERT_TRUE(served.running());
    records::Note from_b = note_in(b.store, "écrite sur B");
    records::Note from_a = note_in(a.store, "écrite sur A");

    auto round = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->peers, 1u);
    EXPECT_EQ(round->reached, 1u);
    EXPECT_EQ(round->received, 1u);
    // The first star opens the result of the read, the second the optional note inside it.
    EXPECT_EQ(**a.store.get_note(from_b.id), from_b);
    EXPECT_EQ(**b.store.get_note(from_a.id), from_a);
    // Counts what the server took from pushes. It stays at 1 after the second round, so the note
    // pulled from B isn't applied there again.
    EXPECT_EQ(served.counters.applied.load(), 1u);

    // Everything is known on both sides now; a second round writes nothing.
    auto again = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->reached, 1u);
    EXPECT_EQ(again->received, 0u);
    EXPECT_EQ(served.counters.applied.load(), 1u);
}

// Both devices edited one note at the same instant (a clock ahead gives every edit the same
// `modified`): one round leaves one copy of the note on both and the other text as a conflict copy.
TEST_F(Round, EditsOfOneInstantConvergeWithAConflictCopy)
{
    testing::RunningServer served(b.dir.path());
    ASSERT_TRUE(served.running());
    records::Note on_a = records::Note::create("Plan", "écrit sur A", "");
    // In milliseconds this lies near the end of the year 2096, far ahead of the real clock.
    on_a.modified = 4'000'000'000'000;
    // The copy keeps the id and `modified`, so only the body tells the two versions apart.
    records::Note on_b = on_a;
    on_b.body = "écrit sur B";
    ASSERT_TRUE(a.store.put_note(on_a));
    ASSERT_TRUE(b.store.put_note(on_b));

    // The second round checks that the result is stable: it must not make a conflict copy of the
    // conflict copy.
    for (int round = 0; round < 2; ++round) {
        auto done = sync_with_peers(a.store, {served.address()}, quick());
        ASSERT_TRUE(done);
        EXPECT_EQ(done->reached, 1u);
    }
    auto notes_a = a.store.live_notes();
    auto notes_b = b.store.live_notes();
    ASSERT_TRUE(notes_a && notes_b);
    // Sorted by id because the two stores may list the same notes in different orders.
    auto by_id = [](std::vector<records::Note> notes) {
        std::sort(notes.begin(), notes.end(), [](const auto& x, const auto& y) { return x.id < y.id; });
        return notes;
    };
    EXPECT_EQ(by_id(*notes_a), by_id(*notes_b));
    ASSERT_EQ(notes_a->size(), 2u);
    // Sets, because the test doesn't fix which text keeps the original title. Both texts must
    // survive, one of them under the conflict title.
    std::set<std::string> bodies;
    std::set<std::string> titles;
    for (const records::Note& note : *notes_a) {
        bodies.insert(note.body);
        titles.insert(note.title);
    }
    EXPECT_EQ(bodies, (std::set<std::string>{"écrit sur A", "écrit sur B"}));
    EXPECT_EQ(titles, (std::set<std::string>{"Plan", "Plan (conflit / conflict)"}));
}

// Counts kept beside the notes must follow each change that arrives by sync, not only local edits.
// The first round spreads the four notes, the second carries changes to notes already held, where
// old counts have to be replaced or removed.
TEST_F(Round, BothStoresKeepTheStatisticsCountsOfEveryNoteTheyReceive)
{
    testing::RunningServer served(b.dir.path());
    ASSERT_TRUE(served.running());
    records::Note edited = note_in(b.store, "à reprendre", "- [ ] une");
    records::Note trashed = note_in(b.store, "à jeter", "deux mots");
    records::Note purged = note_in(a.store, "à effacer", "- [x] faite");
    note_in(a.store, "de A", "un deux trois");
    ASSERT_TRUE(sync_with_peers(a.store, {served.address()}, quick()));

    // Each side changes notes the other already holds: a text, a trash state, a purge.
    edited.body = "- [x] une\n- [ ] deux";
    ASSERT_TRUE(b.store.save_note(edited));
    ASSERT_TRUE(b.store.trash_note(trashed.id));
    ASSERT_TRUE(a.store.purge_note(purged.id));
    note_in(b.store, "nouvelle sur B", "- [ ] trois\nquatre");
    auto round = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    // The edited note, the trashed one and the new one come from B. The purge goes the other way,
    // from A to B, and isn't counted here.
    EXPECT_EQ(round->received, 3u);

    // Each side's kept counts are compared with a fresh count of its notes: none may be wrong,
    // left over or absent. The two sides must then agree with each other.
    for (store::Store* side : {&a.store, &b.store}) {
        const auto kept = tesmora::testing::kept_counts(*side);
        EXPECT_EQ(kept.wrong, std::vector<std::string>{});
        EXPECT_EQ(kept.orphans, 0u);
        EXPECT_EQ(kept.missing, 0u);
        EXPECT_EQ(side->live_text_counts().value(), tesmora::testing::counted_afresh(*side));
    }
    EXPECT_EQ(a.store.live_text_counts().value(), b.store.live_text_counts().value());
}

TEST_F(Round, AddressesAreTriedOnceEachAndFailuresAreNotErrors)
{
    testing::RunningServer served(b.dir.path());
    testing::RunningServer self(a.dir.path());
    Device stranger;
    ASSERT_TRUE(save_sync_code(stranger.store, code_from(52)));
    testing::RunningServer other_code(stranger.dir.path());
    // B's address is stored here and also passed to the round, so five mentions make four peers.
    ASSERT_TRUE(
        save_sync_peers(a.store, {served.address(), self.address(), other_code.address(), "127.0.0.1:1"}));
    note_in(b.store, "une");

    auto round = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    // B once, this device itself (reached, nothing to do), another code's device (404) and nobody.
    EXPECT_EQ(round->peers, 4u);
    EXPECT_EQ(round->reached, 2u);
    EXPECT_EQ(round->received, 1u);
    // No cursor is stored under the device's own id: meeting itself must not start an exchange.
    EXPECT_FALSE(a.store.meta_get("sync_cursor:" + ensure_device_id(a.store)));
}

TEST_F(Round, PagesFollowEachOtherUntilTheLast)
{
    testing::RunningServer served(b.dir.path());
    // Enough notes to make the pull run over several pages if a page holds 200, as the fake peer's
    // pages do further down.
    for (int i = 0; i < 437; ++i)
        note_in(b.store, "note " + std::to_string(i));

    auto round = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->received, 437u);
    // The cursor ends at B's last revision, one for each note written. A lost or repeated page
    // would show in this value or in the two counts around it.
    EXPECT_EQ(a.store.meta_get("sync_cursor:" + ensure_device_id(b.store)), "437");
    EXPECT_EQ((*a.store.live_notes()).size(), 437u);
}

TEST_F(Round, AnUnreadableCursorPullsEverythingAgainWithoutRewriting)
{
    testing::RunningServer served(b.dir.path());
    note_in(b.store, "une");
    note_in(b.store, "deux");
    ASSERT_TRUE(sync_with_peers(a.store, {served.address()}, quick()));
    // A cursor that isn't a number is taken as the start. Both notes are pulled again, but they
    // are already held unchanged, so none is counted as received and the cursor is repaired to 2.
    ASSERT_TRUE(a.store.meta_set("sync_cursor:" + ensure_device_id(b.store), "abc"));

    auto round = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->reached, 1u);
    EXPECT_EQ(round->received, 0u);
    EXPECT_EQ(a.store.meta_get("sync_cursor:" + ensure_device_id(b.store)), "2");
}

TEST_F(Round, ARecordTooLargeForAPushReachesThePeerThroughItsPull)
{
    RoundOptions small = quick();
    // The round and both servers share a bound of 32 KiB. The large note's body has 40 KiB and so
    // can't fit in any push, however the records are grouped.
    small.max_push_body = 32 * 1024;
    testing::RunningServer at_b(b.dir.path(), ServerOptions{0ms, small.max_push_body});
    testing::RunningServer at_a(a.dir.path(), ServerOptions{0ms, small.max_push_body});
    records::Note before = note_in(a.store, "avant");
    records::Note large = note_in(a.store, "grande", std::string(40 * 1024, 'g'));
    records::Note after = note_in(a.store, "après");

    auto pushed = sync_with_peers(a.store, {at_b.address()}, small);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->reached, 1u);
    EXPECT_TRUE(*b.store.get_note(before.id));
    EXPECT_TRUE(*b.store.get_note(after.id));
    EXPECT_FALSE(*b.store.get_note(large.id));
    // The push cursor passes all three records, the large one included. If it stopped before that
    // record, the note written after it would be held back in every round.
    EXPECT_EQ(a.store.meta_get("sync_pushed:" + ensure_device_id(b.store)), "3");

    // The direction is reversed: B now asks A, and a pull isn't held to the push bound.
    auto pulled = sync_with_peers(b.store, {at_a.address()}, small);
    ASSERT_TRUE(pulled);
    EXPECT_EQ(**b.store.get_note(large.id), large);
}

TEST_F(Round, AHostWithoutTheCodeCanNeitherMoveTheCursorNorHoldTheRound)
{
    // It copied B's device id from a beacon and answers every page with records that do not
    // decrypt, under huge revisions, always announcing more.
    const std::string copied = ensure_device_id(b.store);
    // Atomic because the handlers run on the fake server's threads while the test reads the counts
    // on its own.
    std::atomic<int> pages{0};
    std::atomic<int> pushes{0};
    testing::FakePeer fake;
    fake.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.path.ends_with("/hello")) {
            res.set_content(json{{"device", copied}, {"push", true}}.dump(), "application/json");
            return;
        }
        ++pages;
        json records = json::array();
        for (int i = 0; i < 200; ++i) {
            // The records are encrypted under code 53, whereas A holds code 51, and their revision
            // is 2 to the power of 60. A cursor that trusted such a revision would skip everything
            // the real B has to send.
            records.push_back(records::Record{int64_t{1} << 60, *encrypt_blob(code_from(53), "{}")});
        }
        res.set_content(json{{"device", copied}, {"records", records}, {"more", true}}.dump(),
                        "application/json");
    });
    fake.server().Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++pushes;
        res.set_content(R"({"applied":0})", "application/json");
    });

    auto round = sync_with_peers(a.store, {fake.address()}, quick());
    ASSERT_TRUE(round);
    // One page without a single readable record ends the pull, although the answer announces more.
    EXPECT_EQ(pages.load(), 1);
    // The cursor stays at 0 under the copied id. That is the entry the real B uses next, so its
    // note must still arrive.
    EXPECT_EQ(a.store.meta_get("sync_cursor:" + copied), "0");

    // The real B is still pulled from the start.
    testing::RunningServer served(b.dir.path());
    records::Note real = note_in(b.store, "vraie note de B");
    auto real_round = sync_with_peers(a.store, {served.address()}, quick());
    ASSERT_TRUE(real_round);
    EXPECT_EQ(real_round->received, 1u);
    EXPECT_TRUE(*a.store.get_note(real.id));
}

TEST_F(Round, APeerThatNeverStopsIsCutAtThePageBound)
{
    // Each page brings one new, readable note at the next revision. The peer therefore makes real
    // progress and nothing but the page bound can stop it.
    std::atomic<int64_t> next_rev{1};
    std::atomic<int> pages{0};
    testing::FakePeer fake;
    fake.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.path.ends_with("/hello")) {
            res.set_content(R"({"device":"sans-fin","push":false})", "application/json");
            return;
        }
        ++pages;
        records::Note note = records::Note::create("encore", "", "");
        json records = json::array({records::Record{
            next_rev++, *encrypt_blob(code, records::Payload{records::Payload::Note{note}}.serialize(
                                                records::JsonLayout::compact))}});
        res.set_content(json{{"records", records}, {"more", true}}.dump(), "application/json");
    });
    RoundOptions bounded = quick();
    bounded.max_pages = 5;
    auto round = sync_with_peers(a.store, {fake.address()}, bounded);
    ASSERT_TRUE(round);
    EXPECT_EQ(pages.load(), 5);
    EXPECT_EQ(round->received, 5u);
    // Five pages give five notes and a cursor of 5. What was received before the cut is kept, so a
    // later round can go on from there.
    EXPECT_EQ(a.store.meta_get("sync_cursor:sans-fin"), "5");
}

TEST_F(Round, APushThatWasNotTakenKeepsItsCursorAndFailsTheExchange)
{
    note_in(a.store, "à pousser");
    struct Answer
    {
        int status;
        const char* body;
    };
    // Two HTTP errors, then two answers with status 200 that don't confirm anything: one isn't
    // JSON, the other lacks the `applied` count. Status 200 alone must not move the push cursor,
    // or the note would be lost to that peer.
    for (const Answer& answer : {Answer{413, R"({"error":"too large"})"}, Answer{500, R"({"error":"disk"})"},
                                 Answer{200, "OK"}, Answer{200, R"({"accepted":true})"}}) {
        testing::FakePeer fake;
        fake.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
            if (req.path.ends_with("/hello")) {
                res.set_content(R"({"device":"refuse","push":true})", "application/json");
            } else {
                res.set_content(R"({"device":"refuse","records":[],"more":false})", "application/json");
            }
        });
        fake.server().Post(".*", [&](const httplib::Request&, httplib::Response& res) {
            res.status = answer.status;
            res.set_content(answer.body, "application/json");
        });

        auto round = sync_with_peers(a.store, {fake.address()}, quick());
        ASSERT_TRUE(round);
        EXPECT_EQ(round->peers, 1u);
        EXPECT_EQ(round->reached, 0u) << answer.status << " " << answer.body;
        // With no entry stored the same note is offered again, which also lets each turn of this
        // loop start from the same state.
        EXPECT_FALSE(a.store.meta_get("sync_pushed:refuse")) << answer.status << " " << answer.body;
    }
}

TEST_F(Round, APeerCountsAsReachedOnlyWithADeviceIdAndWellFormedPages)
{
    const std::string page = R"({"device":"p","records":[],"more":false})";
    struct Answer
    {
        std::string hello;
        std::string changes;
        std::string reason;
    };
    // The first five rows spoil the greeting and keep a good page, the last four do the opposite,
    // so each reason can have one source only. The long greeting is valid JSON and fails on its
    // size of over 4096 bytes.
    const Answer answers[] = {
        {R"([1,2,3])", page, "/hello: la réponse n'est pas un objet JSON / reply is not a JSON object"},
        {R"({"device":5,"push":false})", page, "/hello: pas d'identifiant d'appareil / no device id"},
        {R"({"device":"","push":false})", page, "/hello: pas d'identifiant d'appareil / no device id"},
        {"<html>bonjour</html>", page,
         "/hello: la réponse n'est pas un objet JSON / reply is not a JSON object"},
        {R"({"device":"p","push":false,"x":")" + std::string(8000, 'x') + "\"}", page,
         "/hello: réponse trop longue (plus de 4096 octets) / reply too long"},
        {R"({"device":"p","push":false})", R"({"device":"p","more":true})",
         "/changes: page de changements mal formée / malformed changes page: missing field `records`"},
        {R"({"device":"p","push":false})", R"({"device":"p","records":{"rev":1},"more":false})",
         "/changes: page de changements mal formée / malformed changes page: invalid type"},
        {R"({"device":"p","push":false})", R"({"device":"p","records":[{"rev":1}],"more":false})",
         "/changes: page de changements mal formée / malformed changes page: missing field `blob`"},
        {R"({"device":"p","push":false})", "not json",
         "/changes: page de changements mal formée / malformed changes page: expected "},
    };
    for (const Answer& answer : answers) {
        testing::FakePeer fake;
        fake.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.path.ends_with("/hello") ? answer.hello : answer.changes, "application/json");
        });
        auto round = sync_with_peers(a.store, {fake.address()}, quick());
        ASSERT_TRUE(round);
        EXPECT_EQ(round->peers, 1u);
        EXPECT_EQ(round->reached, 0u) << answer.reason;
        ASSERT_EQ(round->failures.size(), 1u) << answer.reason;
        EXPECT_EQ(round->failures[0].address, fake.address());
        // Only the beginning is compared, because text from the JSON parser may follow. The reason
        // must also stay on a single line.
        EXPECT_TRUE(round->failures[0].reason.starts_with(answer.reason)) << round->failures[0].reason;
        EXPECT_EQ(round->failures[0].reason.find('\n'), std::string::npos);
    }
}

TEST_F(Round, EveryPeerNotReachedHasItsReason)
{
    testing::FakePeer failing;
    failing.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"error":"disque plein"})", "application/json");
    });
    testing::FakePeer moved;
    moved.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        // The target is a port where nothing listens. If the redirect were followed, the reason
        // would be a failed connection and not the status 302.
        res.set_redirect("http://127.0.0.1:1/ailleurs");
    });
    testing::RunningServer served(b.dir.path());
    auto round = sync_with_peers(
        a.store, {"127.0.0.1:1", failing.address(), served.address(), moved.address()}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->peers, 4u);
    EXPECT_EQ(round->reached, 1u);
    ASSERT_EQ(round->failures.size(), 3u);
    // Failures keep the order of the addresses, with the reached peer left out. For the refused
    // connection only the prefix is fixed, since the rest comes from the network library.
    EXPECT_EQ(round->failures[0].address, "127.0.0.1:1");
    EXPECT_TRUE(round->failures[0].reason.starts_with("/hello: ")) << round->failures[0].reason;
    // The reason gives the status alone; the text the peer sent in its body isn't repeated.
    EXPECT_EQ(round->failures[1], (PeerFailure{failing.address(), "/hello: HTTP 500"}));
    EXPECT_EQ(
        round->failures[2],
        (PeerFailure{moved.address(), "/hello: HTTP 302 : redirection non suivie / redirect not followed"}));
}

} // namespace
} // namespace tesmora::sync
