/*
 * Opens stores on fresh, older, locked and badly prepared folders and checks what is on disk and
 * in the schema afterwards. Most tests build a temporary folder, call `Store::open` on it, then
 * read the result back through SQL probes, file modes or the store's own getters. Older or busy
 * databases are prepared with the raw SQLite API before the store opens them. The last tests cover
 * how the default data folder is chosen from the environment. Several tests change process-wide
 * state (umask, working directory, environment variables), so they cannot share a process with
 * tests running in parallel threads.
 */
#include "../support/env_guard.h"
#include "../support/older_store.h"
#include "../support/temp_dir.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using tesmora::records::Note;
using tesmora::store::Store;
using tesmora::testing::ScopedEnv;
using tesmora::testing::sql_column;
using tesmora::testing::sql_exec;
using tesmora::testing::sql_value;
using tesmora::testing::TempDir;

// Ordering by `cid` gives the columns in table order. A column added by ALTER TABLE goes to the
// end, which is why tests can look at `back()` to see whether the last migration step ran. The
// table name is pasted into the SQL, so pass plain literals.
std::vector<std::string> columns_of(const Store& s, const std::string& table)
{
    return sql_column(s, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

// A path that cannot be examined gives 0, which matches none of the expected modes, so a missing
// file fails the comparison instead of passing it. The mask drops the file type and keeps the nine
// permission bits: a regular file of st_mode 0100600 gives 0600.
unsigned mode_of(const fs::path& p)
{
    struct stat st
    {
    };
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(StoreOpen, CreatesTheDirectoryTheDatabaseAndTheWholeSchema)
{
    TempDir tmp;
    fs::path dir = tmp / "deep/er/data";
    auto store = Store::open(dir);
    ASSERT_TRUE(store.has_value()) << store.error().full();
    EXPECT_TRUE(fs::is_directory(dir / "images"));
    EXPECT_TRUE(fs::is_regular_file(dir / "tesmora.db"));
    EXPECT_EQ(store->dir(), dir);

    auto tables = sql_column(*store, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    // The search index is a table of its own with the tables SQLite keeps it in.
    EXPECT_EQ(tables,
              (std::vector<std::string>{"ai_points", "images", "import_bases", "meta", "note_counts", "notes",
                                        "notes_search", "notes_search_config", "notes_search_data",
                                        "notes_search_idx", "point_marks", "sync_bases"}));
    // Indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE constraints have a NULL
    // `sql`. The filter leaves those out, so the list holds just the ones created by name.
    auto indexes = sql_column(*store, "SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL "
                                      "ORDER BY name");
    EXPECT_EQ(indexes, (std::vector<std::string>{"images_note", "images_rev", "notes_listed",
                                                 "notes_modified", "notes_rev", "notes_source"}));
    auto triggers = sql_column(*store, "SELECT name FROM sqlite_master WHERE type='trigger' ORDER BY name");
    EXPECT_EQ(triggers,
              (std::vector<std::string>{"import_bases_arrived", "import_bases_edited", "import_bases_purged",
                                        "import_bases_removed", "note_counts_delete", "note_counts_insert",
                                        "note_counts_text", "note_counts_trash", "notes_search_delete",
                                        "notes_search_insert", "notes_search_update", "sync_bases_edited",
                                        "sync_bases_purged", "sync_bases_removed"}));
    EXPECT_EQ(columns_of(*store, "notes"),
              (std::vector<std::string>{"id", "title", "body", "folder", "created", "modified", "deleted",
                                        "pinned", "source", "secrets", "rev"}));
    EXPECT_EQ(columns_of(*store, "images"), (std::vector<std::string>{"id", "note_id", "created", "modified",
                                                                      "deleted", "strokes", "words", "rev"}));
    // The journal mode is stored in the database file, while `synchronous` belongs to a connection
    // and has to be set again at each open.
    EXPECT_EQ(sql_value(*store, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(sql_value(*store, "PRAGMA synchronous"), "1"); // NORMAL
}

TEST(StoreOpen, ReopeningKeepsTheDataAlthoughEveryMigrationFails)
{
    TempDir tmp;
    Note note = Note::create("t", "b", "");
    {
        // The inner block closes the first store before the second opens, so the note has to come
        // back from disk.
        auto store = Store::open(tmp.path());
        ASSERT_TRUE(store.has_value());
        ASSERT_TRUE(store->put_note(note).has_value());
    }
    auto again = Store::open(tmp.path());
    ASSERT_TRUE(again.has_value()) << again.error().full();
    // `get_note` yields an optional inside a result. Comparing it with a plain note is true only
    // when a note was found and is equal to it, so no separate check for presence is needed.
    EXPECT_EQ(again->get_note(note.id).value(), note);
    // The same eleven columns the schema test lists: the second open neither added one nor lost
    // one.
    EXPECT_EQ(columns_of(*again, "notes").size(), 11u);
}

TEST(StoreOpen, MigratesAnOlderDatabase)
{
    TempDir tmp;
    // SQLite creates a missing database file but not the folder above it, so the folders are made
    // first.
    fs::create_directories(tmp / "images");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((tmp / "tesmora.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, tesmora::testing::first_version_schema, nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The rows name neither `words` nor `rev`, so the values checked after the open are the
        // defaults that the migration gives to rows already there.
        const char* rows = "INSERT INTO notes(id,created,modified) VALUES('n1',1,2);"
                           "INSERT INTO images(id,note_id,created,modified) "
                           "VALUES('6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7d','n1',1,2);";
        ASSERT_EQ(sqlite3_exec(db, rows, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto store = Store::open(tmp.path());
    ASSERT_TRUE(store.has_value()) << store.error().full();
    EXPECT_EQ(sql_value(*store, "SELECT words FROM images"), "[]");
    EXPECT_EQ(sql_value(*store, "SELECT rev FROM images"), "0");
    EXPECT_EQ(sql_value(*store, "SELECT rev FROM notes"), "0");
    EXPECT_EQ(columns_of(*store, "images").back(), "rev");
    // Reading through the store as well shows that the default "[]" is text its own reader
    // accepts, as an empty list of words.
    auto image = store->get_image("6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7d");
    ASSERT_TRUE(image.has_value());
    ASSERT_TRUE(image->has_value());
    EXPECT_TRUE((*image)->words.empty());
}

// Another connection on the database in `dir` that holds its write lock for longer than the busy
// timeout, after running `setup`.
class LongWriter
{
public:
    // `setup` runs before the transaction begins, since SQLite cannot switch to write-ahead
    // logging inside one. BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would
    // wait for the first write. `setup` is not kept, so a temporary string will do. The thread
    // captures `this`, so the object must stay at one address.
    LongWriter(const fs::path& dir, const char* setup)
    {
        sqlite3_open((dir / "tesmora.db").c_str(), &db_);
        held_ = sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        release_ = std::thread([this] {
            // Must stay longer than the store's busy timeout. With a shorter sleep the tests would
            // still pass, but on that timeout alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(5500));
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        });
    }
    // Joining first keeps the thread from committing on a closed connection, and destroying a
    // thread that is still joinable would end the process. The destructor can therefore block for
    // as long as the lock is held.
    ~LongWriter()
    {
        release_.join();
        sqlite3_close(db_);
    }
    // Tests assert this before opening the store; otherwise a failed setup would leave nothing to
    // wait for and the test would prove nothing.
    bool held() const { return held_; }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
    std::thread release_;
};

TEST(StoreOpen, ANewStoreOpensOnceAnotherConnectionLetsGoOfIt)
{
    TempDir tmp;
    fs::create_directories(tmp / "images");
    // Built in place because the thread member makes the class impossible to copy, and its
    // declared destructor leaves it without a move.
    std::optional<LongWriter> writer(std::in_place, tmp.path(), "");
    ASSERT_TRUE(writer->held());
    // The switch to write-ahead logging needs the database to itself.
    auto store = Store::open(tmp.path());
    // Waits for the thread and closes the other connection, so the checks below run without it.
    writer.reset();
    ASSERT_TRUE(store.has_value()) << store.error().full();
    EXPECT_EQ(sql_value(*store, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(columns_of(*store, "notes").back(), "rev");
}

TEST(StoreOpen, AnUpgradeWaitsForAWriterInsteadOfLeavingAColumnOut)
{
    TempDir tmp;
    fs::create_directories(tmp / "images");
    // In write-ahead mode a writer does not block readers, so the open can see the old tables
    // while it cannot yet alter them. That is the state in which a column could be left out.
    std::optional<LongWriter> writer(
        std::in_place, tmp.path(),
        (std::string("PRAGMA journal_mode=WAL;") + tesmora::testing::first_version_schema).c_str());
    ASSERT_TRUE(writer->held());
    auto store = Store::open(tmp.path());
    writer.reset();
    ASSERT_TRUE(store.has_value()) << store.error().full();
    EXPECT_EQ(columns_of(*store, "notes").back(), "rev");
    EXPECT_EQ(columns_of(*store, "images"), (std::vector<std::string>{"id", "note_id", "created", "modified",
                                                                      "deleted", "strokes", "words", "rev"}));
}

TEST(StoreOpen, AMigrationThatFailsFailsTheOpen)
{
    TempDir tmp;
    fs::create_directories(tmp / "images");
    {
        // An `images` that already has as many columns as SQLite allows: the search words cannot be
        // added to it.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((tmp / "tesmora.db").c_str(), &db), SQLITE_OK);
        std::string images =
            "CREATE TABLE images(id TEXT PRIMARY KEY, note_id TEXT NOT NULL, created INTEGER "
            "NOT NULL, modified INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, "
            "strokes TEXT NOT NULL DEFAULT '[]'";
        // Six columns are declared above and the loop adds filler6 to filler1999, which is 1994
        // more. Together they make 2000, SQLite's default limit, so the table itself can still be
        // created and one more column cannot.
        for (int i = 6; i < 2000; ++i)
            images += ", filler" + std::to_string(i);
        images += ")";
        ASSERT_EQ(sqlite3_exec(db, images.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto store = Store::open(tmp.path());
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().message(), "adding the column images.words");
}

TEST(StoreOpen, FailsWithCreatingWhenTheImagesFolderIsAFile)
{
    TempDir tmp;
    fs::path dir = tmp / "data";
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before the open.
    std::ofstream(dir / "images") << "not a folder";
    auto store = Store::open(dir);
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().message(), "creating " + dir.string());
    EXPECT_GT(store.error().chain.size(), 1u); // the system's reason below it
    // The folders have to be made before the database, so that a failure here leaves no database
    // file behind.
    EXPECT_FALSE(fs::exists(dir / "tesmora.db"));
}

TEST(StoreOpen, KeepsTheDataPrivateToItsOwner)
{
    TempDir tmp;
    // Under this mask new files would normally get 0644 and folders 0755, so the tighter modes
    // below must come from the store.
    mode_t old_mask = ::umask(022);
    fs::path dir = tmp / "data";
    {
        auto store = Store::open(dir);
        ASSERT_TRUE(store.has_value());
        // The write also makes sure the -wal and -shm files exist. SQLite removes both when the
        // last connection closes, so their modes are checked while the store is still open.
        ASSERT_TRUE(store->meta_set("claude_api_key", "sk-secret").has_value());
        EXPECT_EQ(mode_of(dir), 0700u);
        EXPECT_EQ(mode_of(dir / "images"), 0700u);
        for (const char* name : {"tesmora.db", "tesmora.db-wal", "tesmora.db-shm"}) {
            ASSERT_TRUE(fs::exists(dir / name)) << name;
            EXPECT_EQ(mode_of(dir / name), 0600u) << name;
        }
    }
    // A database left readable by an older install is tightened at the next open.
    ::chmod((dir / "tesmora.db").c_str(), 0644);
    // The temporary store is closed again at the end of this statement; the tightened mode has to
    // outlast it.
    ASSERT_TRUE(Store::open(dir).has_value());
    EXPECT_EQ(mode_of(dir / "tesmora.db"), 0600u);
    ::umask(old_mask);
}

TEST(StoreOpen, UnderAnOpenUmaskThePicturesAndTheFoldersStayPrivate)
{
    TempDir tmp;
    struct Umask
    {
        // With no mask a file created in the ordinary way would be 0666 and a folder 0777. The
        // initializer sets the mask where `open_umask` is declared, and the destructor puts the
        // old one back even when an ASSERT returns early.
        mode_t old = ::umask(0);
        ~Umask() { ::umask(old); }
    } open_umask;
    const fs::path dir = tmp / "data";
    const auto as_is = [](std::string_view bytes) -> tesmora::Result<std::string> {
        return std::string(bytes);
    };
    // Stands in for drawing strokes: it returns the picture with "+" added, so "picture" would
    // become "picture+" and no real image is needed.
    const auto drawn = [](std::string_view png,
                          const std::vector<tesmora::records::Stroke>&) -> tesmora::Result<std::string> {
        return std::string(png) + "+";
    };
    {
        Store store = Store::open(dir).value();
        EXPECT_EQ(mode_of(dir), 0700u);
        EXPECT_EQ(mode_of(dir / "images"), 0700u);
        EXPECT_EQ(mode_of(dir / "tesmora.db"), 0600u);
        // Adding an image leaves two files, the original and the displayed one, and both must be
        // private.
        const auto image = store.add_image("n", "picture", as_is).value();
        EXPECT_EQ(mode_of(store.original_image_path(image.id).value()), 0600u);
        EXPECT_EQ(mode_of(store.image_path(image.id).value()), 0600u);
        // A displayed file of an older install is tightened when it is drawn again.
        ::chmod(store.image_path(image.id).value().c_str(), 0666);
        ASSERT_TRUE(store.set_image_strokes(image.id, {}, drawn));
        EXPECT_EQ(mode_of(store.image_path(image.id).value()), 0600u);
    }
    // Folders an older install or the user opened to others are closed again; what the owner had
    // is kept, and the folders above are not the store's.
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir / "images").c_str(), 0777);
    ::chmod(tmp.path().c_str(), 0755);
    ASSERT_TRUE(Store::open(dir).has_value());
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "images"), 0700u);
    EXPECT_EQ(mode_of(tmp.path()), 0755u);
}

TEST(StoreOpen, ADirectoryNamedLikeAnSqliteUriIsAPlainDirectory)
{
    TempDir tmp;
    fs::path old_cwd = fs::current_path();
    // The name must be relative to begin with "file:", so the test moves into the temporary
    // folder.
    fs::current_path(tmp.path());
    {
        // Relative, and it reads as a URI asking for a read-only, in-memory database.
        fs::path dir = "file:x?mode=memory&immutable=1";
        auto store = Store::open(dir);
        ASSERT_TRUE(store.has_value()) << store.error().full();
        ASSERT_TRUE(store->put_note(Note::create("kept", "", "")).has_value());
        // Read as a URI, the name would leave no such file on disk. The path is joined to the
        // temporary folder to look for the literal name.
        EXPECT_TRUE(fs::is_regular_file(tmp.path() / dir / "tesmora.db"));
        // Opened while the first store is still open: finding its one note shows that both share a
        // database on disk, not a private one in memory.
        auto again = Store::open(dir);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->live_notes().value().size(), 1u);
    }
    // The working directory belongs to the whole process, so it is put back before `tmp` goes out
    // of scope.
    fs::current_path(old_cwd);
}

TEST(DataDir, FollowsTesmoraDataThenTheXdgDataFolder)
{
    {
        // TESMORA_DATA is taken as it stands, even when relative, and no "tesmora" is added to it.
        ScopedEnv data("TESMORA_DATA", "relative/place");
        EXPECT_EQ(tesmora::store::data_dir(), fs::path("relative/place"));
    }
    struct Case
    {
        std::optional<std::string> tesmora_data, xdg, home;
        fs::path expected;
    };
    // XDG_DATA_HOME gets "/tesmora" added, so /x/share gives /x/share/tesmora. A relative one is
    // ignored and HOME decides: /home/u gives /home/u/.local/share/tesmora. A TESMORA_DATA whose
    // bytes are not valid UTF-8 is passed over in the same way.
    const Case cases[] = {
        {"", "/x/share", "/home/u", "/x/share/tesmora"},
        {std::nullopt, "/x/share", "/home/u", "/x/share/tesmora"},
        {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/tesmora"},
        {std::nullopt, "not/absolute", "/home/u", "/home/u/.local/share/tesmora"},
        {std::string("\xff\xfe"), std::nullopt, "/home/u", "/home/u/.local/share/tesmora"},
    };
    for (const auto& c : cases) {
        ScopedEnv data("TESMORA_DATA", c.tesmora_data);
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(tesmora::store::data_dir(), c.expected);
    }
    // Without HOME the account's home folder from the password database stands in.
    ScopedEnv data("TESMORA_DATA", std::nullopt);
    // Cleared as well, since an absolute value here would be used before the home folder is looked
    // at.
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    fs::path fallback = tesmora::store::data_dir();
    EXPECT_TRUE(fallback.is_absolute()) << fallback;
    // The home folder depends on the account running the test, so only the ending is compared.
    EXPECT_TRUE(fallback.string().ends_with("/.local/share/tesmora")) << fallback;
}

TEST(DataDir, OpenDefaultCreatesTheMissingParents)
{
    TempDir tmp;
    // None of the three folders exists yet, and `open_default` takes no path, so the variable is
    // what leads it here.
    ScopedEnv data("TESMORA_DATA", (tmp / "a/b/c").string());
    auto store = Store::open_default();
    ASSERT_TRUE(store.has_value()) << store.error().full();
    EXPECT_TRUE(fs::is_regular_file(tmp / "a/b/c/tesmora.db"));
}

} // namespace
