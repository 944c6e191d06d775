// The store as a user's session shares it: the window with its sync service, assistants' `tesmora
// mcp` coming and going, `tesmora sync` rounds with another device, and readers. Whatever any of
// them acknowledged is what any fresh process reads, and the window's write-ahead log stays in
// place for as long as the window has it open.
#include "processes.h"

#include "store/store.h"
#include "sync/peers.h"
#include "sync/sync_code.h"
#include "sync/sync_handle.h"
#include "ui/app/tesmora.h"
#include "ui/view_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <atomic>
#include <mutex>
#include <thread>

namespace tesmora::testing {
namespace {

TEST(SharedLog, AnotherProcessEndingLeavesTheLogOfAProcessWithTwoConnections)
{
    TempDir data;
    WalWatch watch(data.path());
    ASSERT_TRUE(watch.watching());
    auto first = store::Store::open(data.path());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->put_note(store::Note::create("avant", "", "")));
    // A second connection of the same process, as the window's sync service and jobs open.
    auto second = store::Store::open(data.path());
    ASSERT_TRUE(second);
    {
        McpSession assistant(data.path());
        ASSERT_TRUE(assistant.call("lister_notes", Json::object())) << assistant.last_error();
        ASSERT_EQ(assistant.finish(), 0);
    }
    ASSERT_TRUE(first->put_note(store::Note::create("après", "", "")));

    ReadStore read = read_store_in_fresh_process(data.path());
    ASSERT_TRUE(read.read) << read.output;
    EXPECT_EQ(read.titled("avant").size(), 1u);
    EXPECT_EQ(read.titled("après").size(), 1u);
    EXPECT_EQ(watch.removals(), 0);
}

// What the processes were told was stored.
struct Acknowledged
{
    std::mutex mutex;
    std::vector<std::string> titles;             // notes made in the window's store, by any process
    std::vector<std::string> lines;              // lines appended to the shared note
    std::vector<std::string> window_bodies;      // bodies the window's autosave wrote
    std::vector<std::string> peer_titles;        // notes made on the other device
    std::vector<std::string> synced_peer_titles; // those that a finished sync round carried over

    void add(std::vector<std::string>& list, std::string entry)
    {
        std::lock_guard lock(mutex);
        list.push_back(std::move(entry));
    }
    std::vector<std::string> copy(const std::vector<std::string>& list)
    {
        std::lock_guard lock(mutex);
        return list;
    }
};

class ManyProcesses : public ui::app::testing::ViewTest
{
protected:
    fs::path window_dir() const { return dir_.path().toStdString(); }

    // Every acknowledged write of the window's store, as `read` has it: what is missing.
    std::vector<std::string> missing(Acknowledged& acked, const ReadStore& read, const std::string& shared_id)
    {
        std::vector<std::string> gone;
        std::vector<std::string> titles = acked.copy(acked.titles);
        for (const auto& title : acked.copy(acked.synced_peer_titles))
            titles.push_back(title);
        for (const auto& title : titles) {
            if (read.titled(title).size() != 1) gone.push_back("note " + title);
        }
        const auto shared = read.notes.find(shared_id);
        const std::string body = shared == read.notes.end() ? "" : "\n" + shared->second.body + "\n";
        for (const auto& line : acked.copy(acked.lines)) {
            if (body.find("\n" + line + "\n") == std::string::npos) gone.push_back("line " + line);
        }
        for (const auto& written : acked.copy(acked.window_bodies)) {
            bool found = false;
            for (const auto& [id, note] : read.notes)
                found = found || note.body == written;
            if (!found) gone.push_back("window body " + written);
        }
        return gone;
    }
};

TEST_F(ManyProcesses, EveryAcknowledgedWriteOfEveryProcessIsInTheStore)
{
    TempDir peer;
    const sync::SyncCode code = sync::new_sync_code();
    std::string shared_id;
    {
        // The window's store and the other device share a sync code before the window starts.
        ASSERT_TRUE(sync::save_sync_code(other(), code));
        store::Note shared = store::Note::create("partagée", "début", "");
        ASSERT_TRUE(other().save_note(shared));
        shared_id = shared.id;
        other_.reset();
        auto peer_store = store::Store::open(peer.path());
        ASSERT_TRUE(peer_store);
        ASSERT_TRUE(sync::save_sync_code(*peer_store, code));
    }
    ui::app::Tesmora& view = open_view();
    uint16_t port = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view.sync->with_state([&](sync::SyncState& state) { port = state.http_port; });
            return port != 0;
        },
        10000));
    {
        auto peer_store = store::Store::open(peer.path());
        ASSERT_TRUE(peer_store);
        ASSERT_TRUE(sync::save_sync_peers(*peer_store, {"127.0.0.1:" + std::to_string(port)}));
    }
    WalWatch watch(window_dir());
    ASSERT_TRUE(watch.watching());

    Acknowledged acked;
    std::vector<std::string> failures;
    std::mutex failures_mutex;
    auto failed = [&](std::string what) {
        std::lock_guard lock(failures_mutex);
        failures.push_back(std::move(what));
    };
    std::atomic<int> running{3};

    // Assistants: each starts, makes a note, appends a line to the shared note, lists, and ends.
    std::thread assistants([&] {
        for (int i = 0; i < 5; ++i) {
            McpSession session(window_dir());
            const std::string title = "assistant " + std::to_string(i);
            if (session.call("creer_note", {{"titre", title}, {"corps", "corps " + std::to_string(i)}}))
                acked.add(acked.titles, title);
            else
                failed(title + ": " + session.last_error());
            const std::string line = "ligne " + std::to_string(i);
            if (session.call("modifier_note", {{"id", shared_id}, {"ajouter", line}}))
                acked.add(acked.lines, line);
            else
                failed(line + ": " + session.last_error());
            if (!session.call("lister_notes", {{"limite", 3}})) failed("lister: " + session.last_error());
            if (int code = session.finish(); code != 0) failed("assistant exit " + std::to_string(code));
        }
        --running;
    });
    // The other device: makes a note, then runs a sync round with the window.
    std::thread device([&] {
        for (int j = 0; j < 3; ++j) {
            McpSession session(peer.path());
            const std::string title = "appareil " + std::to_string(j);
            const bool made = session.call("creer_note", {{"titre", title}, {"corps", "d"}}).has_value();
            if (!made) failed(title + ": " + session.last_error());
            (void)session.finish();
            if (made) acked.add(acked.peer_titles, title);
            const std::vector<std::string> before = acked.copy(acked.peer_titles);
            Finished round = run_tesmora(peer.path(), {"sync"});
            if (round.code == 0 && round.out.starts_with("1 appareil(s) joint(s) sur 1")) {
                for (const auto& synced : before)
                    acked.add(acked.synced_peer_titles, synced);
            } else {
                failed("sync round: " + round.out + round.err);
            }
        }
        --running;
    });
    // A reader: every write acknowledged before it starts is what it reads.
    std::thread reader([&] {
        for (int k = 0; k < 3; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const std::vector<std::string> titles = acked.copy(acked.titles);
            ReadStore read = read_store_in_fresh_process(window_dir());
            if (!read.read) failed("reader: " + read.output);
            for (const auto& title : titles) {
                if (read.titled(title).size() != 1) failed("reader misses " + title);
            }
        }
        --running;
    });

    // The window keeps writing: a new note, typed, saved by the autosave.
    for (int w = 0; running > 0 || w < 4; ++w) {
        view.new_note();
        const std::string body = "fenêtre " + std::to_string(w);
        view.inputs.body_editor->insertPlainText(QString::fromStdString(body));
        if (QTest::qWaitFor([&] { return !view.editing.dirty; }, 20000))
            acked.add(acked.window_bodies, body);
        else
            failed("window did not save " + body);
        QTest::qWait(100);
    }
    assistants.join();
    device.join();
    reader.join();

    // A last round carries everything over both ways.
    const std::vector<std::string> peer_titles = acked.copy(acked.peer_titles);
    Finished last = run_tesmora(peer.path(), {"sync"});
    EXPECT_EQ(last.code, 0) << last.out << last.err;
    for (const auto& title : peer_titles)
        acked.add(acked.synced_peer_titles, title);

    ReadStore read = read_store_in_fresh_process(window_dir());
    ASSERT_TRUE(read.read) << read.output;
    EXPECT_EQ(read.integrity, "ok");
    EXPECT_EQ(missing(acked, read, shared_id), std::vector<std::string>{});
    ReadStore on_peer = read_store_in_fresh_process(peer.path());
    ASSERT_TRUE(on_peer.read) << on_peer.output;
    for (const auto& body : acked.copy(acked.window_bodies)) {
        bool found = false;
        for (const auto& [id, note] : on_peer.notes)
            found = found || note.body == body;
        EXPECT_TRUE(found) << body << " not on the other device";
    }
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(watch.removals(), 0);
    close_view();
}

} // namespace
} // namespace tesmora::testing
