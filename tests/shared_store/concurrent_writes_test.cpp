// Several `tesmora` processes doing the same thing at the same moment: opening a store that is new
// or older than the program, appending to one note, importing one folder.
#include "../support/raw_connection.h"
#include "processes.h"

#include "store/store.h"
#include "support/older_store.h"

#include <sqlite3.h>

#include <fstream>
#include <latch>
#include <thread>

namespace tesmora::testing {
namespace {

// Processes that start together and each make one note, as assistants started at once do.
void expect_all_open_and_write(const fs::path& dir, int processes)
{
    // Every session is constructed before the first thread starts, so the threads have only their
    // calls left to send and these overlap.
    std::vector<std::unique_ptr<McpSession>> sessions;
    for (int i = 0; i < processes; ++i)
        sessions.push_back(std::make_unique<McpSession>(dir));
    // Sized once, before the threads start: each thread writes only the element of its own index,
    // so no lock is needed as long as the vector does not grow.
    std::vector<std::string> failures(static_cast<std::size_t>(processes));
    std::vector<std::thread> calls;
    for (int i = 0; i < processes; ++i) {
        // i is captured by value because the loop goes on changing it while the threads run. The
        // other captures are references, valid because every thread is joined before the function
        // returns.
        calls.emplace_back([&, i] {
            auto& session = *sessions[static_cast<std::size_t>(i)];
            auto made = session.call("creer_note", {{"titre", "p" + std::to_string(i)}, {"corps", "x"}});
            if (!made) failures[static_cast<std::size_t>(i)] = session.last_error();
            if (int code = session.finish(); code != 0)
                failures[static_cast<std::size_t>(i)] +=
                    " exit " + std::to_string(code) + " " + session.child().error_output();
        });
    }
    for (auto& call : calls)
        call.join();
    for (int i = 0; i < processes; ++i)
        EXPECT_EQ(failures[static_cast<std::size_t>(i)], "") << "process " << i;
    ReadStore read = read_store_in_fresh_process(dir);
    ASSERT_TRUE(read.read) << read.output;
    EXPECT_EQ(read.integrity, "ok");
    // Exactly one: a lost write gives 0 and a write made twice gives 2, and both fail.
    for (int i = 0; i < processes; ++i)
        EXPECT_EQ(read.titled("p" + std::to_string(i)).size(), 1u) << i;
}

TEST(ConcurrentProcesses, ACrowdCreatingOneNewStoreAllOpenIt)
{
    // Each round takes a new directory, since a store can be created for the first time only once.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TempDir data;
        expect_all_open_and_write(data.path(), 8);
    }
}

TEST(ConcurrentProcesses, ACrowdUpgradingOneOlderStoreAllOpenItAndEveryColumnIsAdded)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TempDir data;
        fs::create_directories(data.path() / "images");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data.path() / "tesmora.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, first_version_schema, nullptr, nullptr, nullptr), SQLITE_OK);
        // The test's own connection is closed before the crowd starts, so the processes compete
        // only with each other for the old file.
        sqlite3_close(db);
        expect_all_open_and_write(data.path(), 8);
        auto store = store::Store::open(data.path());
        ASSERT_TRUE(store);
        // For "images.words" the query is "SELECT images.words FROM images". SQLite refuses to
        // prepare a query that names a missing column, so the check works on an empty table too,
        // and the rows themselves are ignored.
        for (const char* column : {"images.words", "notes.rev", "images.rev"}) {
            std::string sql = std::string("SELECT ") + column + " FROM " +
                              std::string(column).substr(0, std::string(column).find('.'));
            EXPECT_EQ(sqlite3_exec(tesmora::testing::raw_connection(*store), sql.c_str(), nullptr, nullptr,
                                   nullptr),
                      SQLITE_OK)
                << column;
        }
    }
}

TEST(ConcurrentProcesses, AssistantsAppendingToOneNoteAtOnceKeepEveryLine)
{
    TempDir data;
    std::string id;
    {
        McpSession first(data.path());
        auto created = first.call("creer_note", {{"titre", "courses"}, {"corps", "liste"}});
        ASSERT_TRUE(created) << first.last_error();
        id = (*created)["id"].get<std::string>();
        ASSERT_EQ(first.finish(), 0);
    }
    // Three assistants with 40 appends each make 120 lines that the one note must hold at the end.
    constexpr int assistants = 3, appends = 40;
    std::vector<std::vector<std::string>> kept(assistants);
    std::vector<std::string> failures(assistants);
    std::vector<std::thread> threads;
    std::latch started(assistants);
    for (int a = 0; a < assistants; ++a) {
        threads.emplace_back([&, a] {
            McpSession session(data.path());
            // The appends go out once all three have started, so that they meet.
            if (!session.call("lister_notes", {{"limite", 1}}))
                failures[static_cast<std::size_t>(a)] = "start";
            // Every assistant has to arrive here, even one whose first call failed. That is why
            // the failure is only recorded above: returning early would leave the others waiting
            // at the latch for good.
            started.arrive_and_wait();
            std::vector<std::pair<std::string, Json>> calls;
            std::vector<std::string> lines;
            for (int i = 0; i < appends; ++i) {
                const std::string text = "a" + std::to_string(a) + "-" + std::to_string(i);
                // Both ways of appending: text at the end, and a task line.
                if (i % 2 == 0) {
                    calls.emplace_back("modifier_note", Json{{"id", id}, {"ajouter", text}});
                    lines.push_back(text);
                } else {
                    calls.emplace_back("ajouter_tache", Json{{"note_id", id}, {"texte", text}});
                    lines.push_back("- [ ] " + text);
                }
            }
            // Results are matched to the calls by position, so lines[i] must be the line that
            // calls[i] adds; both lists are filled in the same branch for that reason.
            const auto results = session.call_all(calls);
            for (std::size_t i = 0; i < results.size(); ++i) {
                if (results[i])
                    kept[static_cast<std::size_t>(a)].push_back(lines[i]);
                else
                    failures[static_cast<std::size_t>(a)] = session.last_error();
            }
            (void)session.finish();
        });
    }
    for (auto& thread : threads)
        thread.join();

    ReadStore read = read_store_in_fresh_process(data.path());
    ASSERT_TRUE(read.read) << read.output;
    // The line breaks around the body let each line be searched for whole, the first and last
    // included. Without them "a0-2" would be found inside "a0-20" and a lost line could go
    // unnoticed.
    const std::string body = "\n" + read.notes[id].body + "\n";
    for (int a = 0; a < assistants; ++a) {
        EXPECT_EQ(failures[static_cast<std::size_t>(a)], "");
        // The count matters because the loop below looks only at acknowledged lines: with none
        // kept, it would pass without checking anything.
        EXPECT_EQ(kept[static_cast<std::size_t>(a)].size(), static_cast<std::size_t>(appends));
        for (const auto& line : kept[static_cast<std::size_t>(a)])
            EXPECT_NE(body.find("\n" + line + "\n"), std::string::npos) << line << " missing from" << body;
    }
}

TEST(ConcurrentProcesses, ImportsOfOneFolderAtOnceMakeOneNoteEach)
{
    TempDir data, folder;
    constexpr int files = 120;
    // The stream is a temporary, so each file is written out and closed before the next one, and
    // all 120 are complete when the imports start.
    for (int i = 0; i < files; ++i)
        std::ofstream(folder.path() / ("note " + std::to_string(i) + ".md")) << "texte " << i << "\n";
    std::vector<Finished> runs(3);
    std::vector<std::thread> imports;
    // Each thread fills its own element of runs, which was sized beforehand and is read only after
    // the joins.
    for (auto& run : runs)
        imports.emplace_back([&] { run = run_tesmora(data.path(), {"import", folder.path().string()}); });
    for (auto& import : imports)
        import.join();
    for (const auto& run : runs)
        EXPECT_EQ(run.code, 0) << run.err;

    ReadStore read = read_store_in_fresh_process(data.path());
    ASSERT_TRUE(read.read) << read.output;
    // Three imports of 120 files must leave 120 notes, not 360. The titles are then checked one by
    // one, since a duplicate and a missing note together would give the right total.
    EXPECT_EQ(read.notes.size(), static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(read.titled("note " + std::to_string(i)).size(), 1u) << i;
}

} // namespace
} // namespace tesmora::testing
