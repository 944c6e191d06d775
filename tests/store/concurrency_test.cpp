/*
 * Checks that a store directory stays consistent when several connections use it at once, from
 * threads, from child processes and from a raw SQLite handle. Each writer opens its own Store on
 * the shared directory, so the connections meet only in the database. The tests then look for what
 * a race would leave behind: a repeated or skipped revision, a lost line or field, a reader whose
 * cursor passed a note it never saw. The multi-process test starts this same binary again with a
 * filter and environment variables that select the child test, and reads the child's verdict from
 * its exit status.
 */
#include "../support/temp_dir.h"
#include "image/picture.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::testing::sql_column;
using tesmora::testing::stored_rev;
using tesmora::testing::TempDir;

constexpr int writes_per_writer = 60;

// Every revision handed out, in ascending order, must be 1..n with no gap and no repeat.
void expect_revisions_one_to(const Store& s, int n)
{
    auto revs = sql_column(s, "SELECT rev FROM notes ORDER BY rev");
    ASSERT_EQ(revs.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(revs[static_cast<std::size_t>(i)], std::to_string(i + 1));
    // The stored counter must equal the highest revision in use, so a number taken but never
    // written to a note fails here too.
    EXPECT_EQ(stored_rev(s), n);
}

// Writes this caller's share of notes through a connection of its own, and stops at the first
// failure. It returns the error text, or an empty string on success, so that threads, the child
// process and the parent can each compare the result with "".
std::string write_notes(const std::filesystem::path& dir, const std::string& tag)
{
    auto store = Store::open(dir);
    if (!store) return store.error().full();
    for (int i = 0; i < writes_per_writer; ++i) {
        Note note = Note::create(tag + " " + std::to_string(i), std::string(200, 'x'), "");
        if (auto done = store->save_note(note); !done) return done.error().full();
    }
    return {};
}

TEST(ConcurrentWriters, ThreadsNeverShareARevisionAndAPullerMissesNothing)
{
    TempDir tmp;
    auto main_store = Store::open(tmp.path());
    ASSERT_TRUE(main_store.has_value());
    constexpr int writers = 4;

    std::atomic<bool> writing{true};
    std::set<std::string> pulled;
    std::string puller_error;
    std::thread puller([&] {
        // Pulls "since the last revision seen" while the writers commit, as a peer does.
        auto store = Store::open(tmp.path());
        // A failed open leaves the pulled set empty, which the comparison of sizes at the end of
        // the test reports.
        if (!store) return;
        int64_t cursor = 0;
        for (;;) {
            // The flag is read before the batch. If it were read afterwards, a note committed
            // between an empty batch and the end of writing could be missed; in this order, a
            // round that sees the flag down reads after every commit.
            bool last_round = !writing.load();
            auto batch = store->notes_since(cursor, 7);
            if (!batch) {
                puller_error = batch.error().full();
                return;
            }
            for (const auto& [rev, note] : *batch) {
                cursor = std::max(cursor, rev);
                pulled.insert(note.id);
            }
            // A last round that still finds notes goes round again, so the backlog is drained
            // before the puller ends.
            if (last_round && batch->empty()) return;
        }
    });

    // Sized up front so that each thread writes only its own element; the vector never grows while
    // they run and needs no lock.
    std::vector<std::string> errors(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            errors[static_cast<std::size_t>(w)] = write_notes(tmp.path(), "t" + std::to_string(w));
        });
    }
    for (auto& t : threads)
        t.join();
    // Lowered only after all writers are joined, because the puller takes it to mean that nothing
    // more will be committed.
    writing = false;
    puller.join();

    for (const auto& e : errors)
        EXPECT_EQ(e, "");
    EXPECT_EQ(puller_error, "");
    auto live = main_store->live_notes().value();
    EXPECT_EQ(live.size(), static_cast<std::size_t>(writers * writes_per_writer));
    expect_revisions_one_to(*main_store, writers * writes_per_writer);
    // If a lower revision became visible after a higher one, the cursor would already be past it
    // and this set would hold fewer than the 240 live notes.
    EXPECT_EQ(pulled.size(), live.size());
}

TEST(ConcurrentWriters, ReadModifyWriteOperationsKeepEachOthersChanges)
{
    TempDir tmp;
    auto a = Store::open(tmp.path());
    auto b = Store::open(tmp.path());
    ASSERT_TRUE(a.has_value() && b.has_value());
    Note note = Note::create("t", "", "");
    ASSERT_TRUE(a->put_note(note).has_value());
    // The length is passed because the pixel holds zero bytes, at which a plain C string would
    // end: 11 bytes of header and 3 of colour make 14.
    auto info =
        a->add_image(note.id, std::string("P6\n1 1\n255\n\xff\x00\x00", 14), tesmora::image::picture_as_png);
    ASSERT_TRUE(info.has_value()) << info.error().full();

    // One thread renames the words while the other trashes and restores the note: each operation
    // reads the current record inside its own transaction, so neither writes back a stale copy.
    std::thread words([&] {
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(b->set_image_words(info->id, {"w" + std::to_string(i)}).has_value());
    });
    for (int i = 0; i < 40; ++i) {
        // Each round ends with the restore, so the photo must finish live, whatever the
        // interleaving with the other thread.
        ASSERT_TRUE(a->trash_image(info->id).has_value());
        ASSERT_TRUE(a->restore_note(note.id).has_value());
    }
    words.join();
    auto image = a->get_image(info->id).value().value();
    // Both fields matter: a stale write from the trashing side would bring back an older word, and
    // one from the renaming side could bring back the deleted mark.
    EXPECT_EQ(image.words, (std::vector<std::string>{"w39"}));
    EXPECT_FALSE(image.deleted);
}

TEST(ConcurrentWriters, AppendsInsideWriteTransactionsKeepEveryLine)
{
    TempDir tmp;
    auto a = Store::open(tmp.path());
    auto b = Store::open(tmp.path());
    ASSERT_TRUE(a.has_value() && b.has_value());
    Note note = Note::create("t", "", "");
    ASSERT_TRUE(a->put_note(note).has_value());

    // The read and the save share one write transaction. With the read outside it, both threads
    // could start from the same body, and the later save would drop the other's line.
    auto append = [&](Store& store, const std::string& line) {
        return store.write_transaction([&]() -> tesmora::Result<void> {
            auto read = store.get_note(note.id);
            if (!read) return tesmora::fail(read.error());
            Note changed = read->value();
            changed.body += line + "\n";
            return store.save_note(changed);
        });
    };
    std::thread other([&] {
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(append(*b, "b" + std::to_string(i)).has_value());
    });
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(append(*a, "a" + std::to_string(i)).has_value());
    other.join();
    const std::string body = a->get_note(note.id).value()->body;
    for (int i = 0; i < 30; ++i) {
        // The newline is part of the search, so "a1" is not taken as found merely because "a10" is
        // there.
        EXPECT_NE(body.find("a" + std::to_string(i) + "\n"), std::string::npos) << i;
        EXPECT_NE(body.find("b" + std::to_string(i) + "\n"), std::string::npos) << i;
    }

    // A change that fails leaves nothing it wrote behind, also inside an outer transaction.
    auto failed = a->write_transaction([&]() -> tesmora::Result<void> {
        Note kept = a->get_note(note.id).value().value();
        kept.body = "replaced";
        // This save succeeds before the failure is returned, so the unchanged body checked below
        // shows that it was rolled back.
        if (auto done = a->save_note(kept); !done) return done;
        return tesmora::fail("stop");
    });
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(a->get_note(note.id).value()->body, body);
}

TEST(ConcurrentWriters, AWriteWaitsForAnotherConnectionsTransaction)
{
    TempDir tmp;
    auto store = Store::open(tmp.path());
    ASSERT_TRUE(store.has_value());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((tmp.path() / "tesmora.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and it is held until the thread below
    // commits.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO meta VALUES('held','1')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto start = std::chrono::steady_clock::now();
    auto done = store->put_note(Note::create("after the wait", "", ""));
    auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    sqlite3_close(other);
    ASSERT_TRUE(done.has_value()) << done.error().full();
    // The bound is below the 400 ms sleep because the clock starts after the thread does, so part
    // of the sleep may already have passed.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(store->meta_get("held"), "1");
}

// Run as a child process by the next test: writes its share of notes into the given directory.
TEST(ConcurrentWritersChild, WritesIntoTheSharedStore)
{
    // When run normally the variable is absent and the test skips. In a child, a failed
    // expectation becomes a non-zero exit status, which the parent checks.
    const char* dir = std::getenv("TESMORA_STORE_CHILD_DIR");
    if (!dir) GTEST_SKIP() << "only run as a child process";
    EXPECT_EQ(write_notes(dir, std::getenv("TESMORA_STORE_CHILD_TAG")), "");
}

// Starts this binary again, limited to the child test, and returns its pid, or -1 when the spawn
// fails. The caller must wait for the pid.
pid_t spawn_child(const std::filesystem::path& dir, const std::string& tag)
{
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ConcurrentWritersChild.WritesIntoTheSharedStore";
    std::vector<std::string> env_strings = {"TESMORA_STORE_CHILD_DIR=" + dir.string(),
                                            "TESMORA_STORE_CHILD_TAG=" + tag};
    // The array holds bare pointers into the current environment and env_strings, so both must
    // stay unchanged until posix_spawn returns; the child then has its own copy.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (auto& s : env_strings)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<char*> argv = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    return pid;
}

TEST(ConcurrentWriters, TwoProcessesAndThisOneShareTheCounter)
{
    TempDir tmp;
    // Opened once and closed again at the end of the statement, so the database exists before
    // three processes open it together.
    ASSERT_TRUE(Store::open(tmp.path()).has_value());
    pid_t first = spawn_child(tmp.path(), "p1");
    pid_t second = spawn_child(tmp.path(), "p2");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The parent writes before it waits, so that its writes can overlap with those of the
    // children.
    EXPECT_EQ(write_notes(tmp.path(), "parent"), "");
    for (pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid << " status " << status;
    }
    auto store = Store::open(tmp.path());
    ASSERT_TRUE(store.has_value());
    EXPECT_EQ(store->live_notes().value().size(), static_cast<std::size_t>(3 * writes_per_writer));
    // The three shares of 60 must form one sequence from 1 to 180, which holds only if the
    // processes draw on one counter.
    expect_revisions_one_to(*store, 3 * writes_per_writer);
    for (const char* tag : {"p1 ", "p2 ", "parent "}) {
        auto count =
            sql_column(*store, std::string("SELECT count(*) FROM notes WHERE title LIKE '") + tag + "%'");
        EXPECT_EQ(count, (std::vector<std::string>{std::to_string(writes_per_writer)})) << tag;
    }
}

} // namespace

namespace {

// Inside one read transaction, a write that another connection commits between two statements
// is seen by neither; once it ends, the next reading sees it. An error inside ends it too.
TEST(ReadTransaction, TwoStatementsSeeOneMoment)
{
    TempDir tmp;
    auto reader = Store::open(tmp.path());
    auto writer = Store::open(tmp.path());
    ASSERT_TRUE(reader.has_value());
    ASSERT_TRUE(writer.has_value());
    Note first = Note::create("un", "a", "");
    ASSERT_TRUE(writer->save_note(first));

    std::size_t before = 0;
    std::size_t after = 0;
    auto read = reader->read_transaction([&]() -> tesmora::Result<void> {
        // This read has to come before the other connection's save, so that the commit falls
        // between the two counts.
        before = reader->live_notes().value().size();
        Note second = Note::create("deux", "b", "");
        // The commit has to go through while the reader's transaction is open. SQLite's WAL mode
        // allows that; with a rollback journal it would have to wait for the reader.
        if (auto saved = writer->save_note(second); !saved) return saved;
        after = reader->live_notes().value().size();
        return {};
    });
    ASSERT_TRUE(read) << read.error().full();
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(after, 1u);
    EXPECT_EQ(reader->live_notes().value().size(), 2u);

    auto failed =
        reader->read_transaction([&]() -> tesmora::Result<void> { return tesmora::fail("lu de travers"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().full(), "lu de travers");
    // A read and then a write on the same connection show that the failed transaction did not
    // leave it stuck.
    EXPECT_FALSE(sql_column(*reader, "SELECT 1").empty());
    Note third = Note::create("trois", "c", "");
    EXPECT_TRUE(reader->save_note(third));
}

} // namespace
