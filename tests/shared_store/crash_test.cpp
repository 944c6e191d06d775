// Processes killed with SIGKILL at random moments, as a crash or a power-off of the session ends
// them: whatever they acknowledged is in the store afterwards, and the store is sound.
// TESMORA_CRASH_KILLS sets how many kills the writer test makes (scripts/crash-run.sh runs it long);
// TESMORA_TEST_SEED replays the kills of a run (each test prints its seed).
#include "window_child.h"

#include "../support/test_seed.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

namespace tesmora::testing {
namespace {

int kills_wanted()
{
    const char* wanted = std::getenv("TESMORA_CRASH_KILLS");
    return wanted ? std::max(1, std::atoi(wanted)) : 8;
}

TEST(Crash, EveryAcknowledgedWriteOfAKilledWriterIsKept)
{
    // The call under way when the writer is killed writes into a pipe nobody reads any more: that
    // is an error of the call, not the end of the test.
    std::signal(SIGPIPE, SIG_IGN);
    TempDir data;
    std::string shared_id;
    {
        McpSession first(data.path());
        auto created = first.call("creer_note", {{"titre", "partagée"}, {"corps", ""}});
        ASSERT_TRUE(created) << first.last_error();
        shared_id = (*created)["id"].get<std::string>();
        ASSERT_EQ(first.finish(), 0);
    }

    std::mt19937 random(test_seed());
    std::vector<std::string> titles, lines;
    const int kills = kills_wanted();
    for (int round = 0; round < kills; ++round) {
        McpSession writer(data.path());
        // The kill comes while it writes, not while it starts.
        ASSERT_TRUE(writer.call("lister_notes", {{"limite", 1}})) << writer.last_error();
        std::mutex mutex;
        std::condition_variable answered;
        std::size_t acknowledged = 0;
        bool ended = false;
        // Creates notes and appends lines until the kill; each answer is one acknowledged write.
        std::thread writing([&] {
            for (int i = 0;; ++i) {
                const std::string name = std::to_string(round) + "-" + std::to_string(i);
                const bool note = i % 2 == 0;
                auto done =
                    note ? writer.call("creer_note", {{"titre", "note " + name}, {"corps", name}})
                         : writer.call("modifier_note", {{"id", shared_id}, {"ajouter", "ligne " + name}});
                std::lock_guard lock(mutex);
                if (!done) {
                    ended = true;
                    answered.notify_all();
                    return;
                }
                (note ? titles : lines).push_back((note ? "note " : "ligne ") + name);
                ++acknowledged;
                answered.notify_all();
            }
        });
        // The kill comes after a number of answers drawn at random, while the next call is on its
        // way: how loaded the machine is changes when, not whether, the writer is in the middle.
        const std::size_t before_kill = 1 + random() % 40;
        {
            std::unique_lock lock(mutex);
            answered.wait(lock, [&] { return ended || acknowledged >= before_kill; });
        }
        ::kill(writer.child().pid(), SIGKILL);
        writing.join();
        (void)writer.child().wait();
    }

    ReadStore read = read_store_in_fresh_process(data.path());
    ASSERT_TRUE(read.read) << read.output;
    EXPECT_EQ(read.integrity, "ok");
    std::size_t lost = 0;
    for (const auto& title : titles) {
        if (read.titled(title).size() != 1) ++lost;
    }
    const std::string& body = read.notes[shared_id].body;
    for (const auto& line : lines) {
        if (body.find(line + "\n") == std::string::npos && !body.ends_with(line)) ++lost;
    }
    std::printf("kills %d, acknowledged writes %zu, lost writes %zu\n", kills, titles.size() + lines.size(),
                lost);
    EXPECT_EQ(lost, 0u);
    EXPECT_GT(titles.size() + lines.size(), static_cast<std::size_t>(kills));
}

TEST(Crash, AKilledWindowLosesAtMostItsLastAutosaveDelay)
{
    TempDir data;
    std::mt19937 random(test_seed());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WindowChild window(data.path());
        auto id = window.next("open");
        ASSERT_TRUE(id) << window.log();
        // An assistant comes and goes meanwhile, as it does while the window is open.
        McpSession assistant(data.path());
        ASSERT_TRUE(assistant.call("lister_notes", Json::object())) << assistant.last_error();
        ASSERT_EQ(assistant.finish(), 0);

        const int wanted = 2 + static_cast<int>(random() % 4);
        int saved = 0;
        std::vector<std::pair<int, std::chrono::steady_clock::time_point>> typed;
        while (saved < wanted) {
            auto line = window.line();
            ASSERT_TRUE(line) << window.log();
            if (line->starts_with("typed "))
                typed.emplace_back(std::stoi(line->substr(6)), std::chrono::steady_clock::now());
            if (line->starts_with("saved ")) saved = std::stoi(line->substr(6));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1200));
        const auto killed = std::chrono::steady_clock::now();
        ::kill(window.process().pid(), SIGKILL);
        (void)window.process().wait();

        ReadStore read = read_store_in_fresh_process(data.path());
        ASSERT_TRUE(read.read) << read.output;
        EXPECT_EQ(read.integrity, "ok");
        ASSERT_TRUE(read.notes.count(*id)) << read.output;
        const std::string& body = read.notes[*id].body;
        // Every word the window reported saved is there, and so is every word typed well before
        // the kill: the autosave writes a pause of 500 ms after the typing, the rest is slack for a
        // loaded machine.
        for (int n = 1; n <= saved; ++n)
            EXPECT_NE(body.find(typed_word(n)), std::string::npos) << n << " saved, in " << body;
        for (const auto& [n, when] : typed) {
            if (killed - when > std::chrono::seconds(3)) {
                EXPECT_NE(body.find(typed_word(n)), std::string::npos)
                    << n << " typed long before, in " << body;
            }
        }
    }
}

} // namespace
} // namespace tesmora::testing
