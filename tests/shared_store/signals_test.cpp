// The signals that end a process at logout, when its terminal closes or on Ctrl-C: the window and
// `tesmora mcp` end on them as they end by themselves, their last work written and the store
// closed.
#include "window_child.h"

#include "store/store.h"

#include <csignal>
#include <set>

namespace tesmora::testing {
namespace {

bool log_left_behind(const fs::path& dir)
{
    return fs::exists(dir / "tesmora.db-wal");
}

TEST(TerminationSignals, TheWindowSavesWhatWasJustTypedAndClosesTheStore)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(signal));
        TempDir data;
        WindowChild window(data.path());
        auto id = window.next("open");
        ASSERT_TRUE(id) << window.log();
        ASSERT_TRUE(window.wait_saved(1)) << window.log();
        // Right after a word is typed: well within the autosave's pause.
        auto typed = window.next("typed");
        ASSERT_TRUE(typed) << window.log();
        ::kill(window.process().pid(), signal);
        auto status = window.process().wait(std::chrono::seconds(60));
        ASSERT_TRUE(status) << window.log();
        EXPECT_EQ(exit_code(*status), 0) << window.log() << window.process().error_output();
        // A clean close of the last connection folds the log into the database and removes it.
        EXPECT_FALSE(log_left_behind(data.path()));

        ReadStore read = read_store_in_fresh_process(data.path());
        ASSERT_TRUE(read.read) << read.output;
        ASSERT_TRUE(read.notes.count(*id)) << read.output;
        const std::string& body = read.notes[*id].body;
        for (int n = 1; n <= std::stoi(*typed); ++n)
            EXPECT_NE(body.find(typed_word(n)), std::string::npos) << n << " in " << body;
    }
}

TEST(TerminationSignals, TheShippedWindowEndsCleanlyOnSigterm)
{
    TempDir data;
    McpChild window(TESMORA_BINARY, data.path().string(), {},
                    {"QT_QPA_PLATFORM=offscreen", "TESMORA_NO_LINK=1", "TESMORA_SIZE=800x600"});
    // The window has started once its welcome note is stored.
    bool started = false;
    for (int tries = 0; tries < 600 && !started; ++tries) {
        ::usleep(100'000);
        if (!fs::exists(data.path() / "tesmora.db")) continue;
        auto store = store::Store::open(data.path());
        auto notes =
            store ? store->live_notes() : Result<std::vector<records::Note>>(std::vector<records::Note>{});
        started = notes && !notes->empty();
    }
    ASSERT_TRUE(started);
    ::usleep(300'000);
    ::kill(window.pid(), SIGTERM);
    auto status = window.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0) << window.error_output();
    EXPECT_FALSE(log_left_behind(data.path()));
}

TEST(TerminationSignals, TheMcpServerAnswersTheRequestUnderWayAndEnds)
{
    TempDir data;
    {
        // Waiting for a line: it ends at once.
        McpSession idle(data.path());
        ASSERT_TRUE(idle.call("lister_notes", Json::object())) << idle.last_error();
        ::kill(idle.child().pid(), SIGTERM);
        auto status = idle.child().wait(std::chrono::seconds(30));
        ASSERT_TRUE(status);
        EXPECT_EQ(exit_code(*status), 0);
    }

    // Busy with a queue of writes: the one under way is finished and answered, no further one is
    // started, and every answered write, and only those, is in the store.
    McpChild busy(TESMORA_BINARY, data.path().string());
    std::string requests;
    for (int i = 0; i < 200; ++i) {
        Json request = {{"jsonrpc", "2.0"},
                        {"id", i},
                        {"method", "tools/call"},
                        {"params",
                         {{"name", "creer_note"},
                          {"arguments", {{"titre", "file " + std::to_string(i)}, {"corps", "x"}}}}}};
        requests += mcp::compact_json(request) + "\n";
    }
    ASSERT_TRUE(busy.send(requests));
    ASSERT_TRUE(busy.read_line()); // it is writing
    ::kill(busy.pid(), SIGTERM);
    std::set<std::string> answered = {"file 0"};
    while (auto line = busy.read_line()) {
        Json reply = Json::parse(*line);
        answered.insert("file " + std::to_string(reply["id"].get<int>()));
    }
    auto status = busy.wait(std::chrono::seconds(30));
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0);
    EXPECT_FALSE(log_left_behind(data.path()));

    ReadStore read = read_store_in_fresh_process(data.path());
    ASSERT_TRUE(read.read) << read.output;
    std::set<std::string> stored;
    for (const auto& [id, note] : read.notes)
        stored.insert(note.title);
    EXPECT_EQ(stored, answered);
}

} // namespace
} // namespace tesmora::testing
