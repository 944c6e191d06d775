#include "store/schema.h"

#include "store/search_index.h"
#include "store/sqlite.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <iterator>
#include <string>

namespace tesmora::store {

namespace {

constexpr const char* schema_batch = R"(
CREATE TABLE IF NOT EXISTS notes(
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL DEFAULT '',
  body TEXT NOT NULL DEFAULT '',
  folder TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  pinned INTEGER NOT NULL DEFAULT 0,
  source TEXT NOT NULL DEFAULT '',
  secrets TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX IF NOT EXISTS notes_modified ON notes(modified);
CREATE INDEX IF NOT EXISTS notes_source ON notes(source);
CREATE TABLE IF NOT EXISTS images(
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL,
  created INTEGER NOT NULL,
  modified INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  strokes TEXT NOT NULL DEFAULT '[]'
);
CREATE INDEX IF NOT EXISTS images_note ON images(note_id);
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ai_points(
  note_id TEXT PRIMARY KEY,
  fingerprint TEXT NOT NULL,
  points TEXT NOT NULL,
  updated INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS point_marks(key TEXT PRIMARY KEY, state TEXT NOT NULL);
)";

// Appended columns, oldest first, each added only where it is missing. A migration that fails
// fails the open: a store left without one of these columns would fail later, on every write.
struct Migration
{
    const char* table;
    const char* column;
    const char* sql;
};

constexpr Migration migrations[] = {
    {"images", "words", "ALTER TABLE images ADD COLUMN words TEXT NOT NULL DEFAULT '[]'"},
    {"notes", "rev", "ALTER TABLE notes ADD COLUMN rev INTEGER NOT NULL DEFAULT 0"},
    {"images", "rev", "ALTER TABLE images ADD COLUMN rev INTEGER NOT NULL DEFAULT 0"},
};

// What the schema batch, the revision indexes, the kept counts and the search index make: tables,
// indexes and the counts' triggers.
constexpr const char* schema_objects[] = {"notes",
                                          "notes_modified",
                                          "notes_source",
                                          "images",
                                          "images_note",
                                          "meta",
                                          "ai_points",
                                          "point_marks",
                                          "notes_rev",
                                          "images_rev",
                                          "notes_listed",
                                          search_index_table,
                                          "note_counts",
                                          "note_counts_insert",
                                          "note_counts_text",
                                          "note_counts_trash",
                                          "note_counts_delete",
                                          "import_bases",
                                          "import_bases_arrived",
                                          "import_bases_edited",
                                          "import_bases_purged",
                                          "import_bases_removed",
                                          "sync_bases",
                                          "sync_bases_edited",
                                          "sync_bases_purged",
                                          "sync_bases_removed"};
// What an older schema made and this one replaces.
constexpr const char* retired_objects[] = {"note_counts_update"};

// The search index over the notes table's own text (an external-content FTS5 table: it holds the
// trigrams, not a second copy of the notes), kept in step by triggers whatever connection writes a
// note. It keeps, for each trigram, the notes that hold it and nothing more (no positions, no
// column, no sizes): a search asks for every trigram of its pieces and the search rule decides
// each note, so that the index costs less than the text it indexes and each write feeds less.
constexpr const char* search_index_create =
    "CREATE VIRTUAL TABLE {0} USING fts5(title, body, content='notes', content_rowid='rowid', "
    "tokenize='trigram', detail=none, columnsize=0)";

// A write that leaves title and body as they were (trash, restore, pin) leaves it alone. An index
// made by an older schema (other options) is dropped first; 'rebuild' indexes the notes that were
// there before the index.
constexpr const char* search_index_batch = R"(
DROP TRIGGER IF EXISTS {0}_insert;
DROP TRIGGER IF EXISTS {0}_delete;
DROP TRIGGER IF EXISTS {0}_update;
DROP TABLE IF EXISTS {0};
{1};
CREATE TRIGGER {0}_insert AFTER INSERT ON notes BEGIN
  INSERT INTO {0}(rowid, title, body) VALUES (new.rowid, new.title, new.body);
END;
CREATE TRIGGER {0}_delete AFTER DELETE ON notes BEGIN
  INSERT INTO {0}({0}, rowid, title, body) VALUES ('delete', old.rowid, old.title, old.body);
END;
CREATE TRIGGER {0}_update AFTER UPDATE OF title, body ON notes
WHEN old.title IS NOT new.title OR old.body IS NOT new.body BEGIN
  INSERT INTO {0}({0}, rowid, title, body) VALUES ('delete', old.rowid, old.title, old.body);
  INSERT INTO {0}(rowid, title, body) VALUES (new.rowid, new.title, new.body);
END;
INSERT INTO {0}({0}) VALUES ('rebuild');
)";

// The text the index holds back in memory before it writes a segment (FTS5's 'hashsize', kept in
// the index's own configuration for every connection). At FTS5's 1 MB a batch of an import or a
// page of sync wrote several segments, each merged again later; every transaction still writes
// what it holds back when it commits.
constexpr int search_index_pending_bytes = 4 << 20;
constexpr const char* search_index_tuning = "INSERT INTO {0}({0}, rank) VALUES ('hashsize', {1})";

std::string search_index_statement()
{
    return fmt::format(search_index_create, search_index_table);
}

// Whether the index is there as this schema makes it: the statement that made it is the one above.
Result<bool> has_current_search_index(Connection& conn)
{
    auto stmt = conn.prepare_uncached("SELECT sql FROM sqlite_schema WHERE type='table' AND name=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, search_index_table); !bound) return fail(bound.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return false;
    auto sql = stmt->text_view(0);
    if (!sql) return fail(sql.error());
    return *sql == search_index_statement();
}

// Whether the index holds back as much as search_index_pending_bytes.
Result<bool> has_search_index_tuning(Connection& conn)
{
    auto stmt =
        conn.prepare_uncached(fmt::format("SELECT v FROM {}_config WHERE k='hashsize'", search_index_table));
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    return *row && sqlite3_column_int64(stmt->handle(), 0) == search_index_pending_bytes;
}

Result<void> tune_search_index(Connection& conn)
{
    return conn.exec(
        fmt::format(search_index_tuning, search_index_table, search_index_pending_bytes).c_str());
}

Result<bool> has_column(Connection& conn, const Migration& migration)
{
    auto stmt = conn.prepare_uncached("SELECT 1 FROM pragma_table_info(?1) WHERE name=?2 COLLATE NOCASE");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, migration.table);
    if (bound) bound = stmt->bind(2, migration.column);
    if (!bound) return fail(bound.error());
    return stmt->step();
}

// Whether the database already holds every table, index, trigger and column, none retired and the
// search index as this schema makes it, read without taking the write lock: most opens find
// nothing to do and need not wait for another connection's write.
Result<int64_t> user_version(Connection& conn)
{
    auto stmt = conn.prepare_uncached("PRAGMA user_version");
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    return *row ? sqlite3_column_int64(stmt->handle(), 0) : int64_t{0};
}

Result<bool> schema_is_current(Connection& conn)
{
    auto rule = counts_follow_rule(conn);
    if (!rule) return fail(rule.error());
    if (!*rule) return false;
    auto stmt =
        conn.prepare_uncached("SELECT name FROM sqlite_schema WHERE type IN ('table','index','trigger')");
    if (!stmt) return fail(stmt.error());
    std::size_t found = 0;
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        auto name = stmt->text_view(0);
        if (!name) return fail(name.error());
        for (const char* object : schema_objects)
            found += *name == object ? 1 : 0;
        for (const char* object : retired_objects) {
            if (*name == object) return false;
        }
    }
    if (found != std::size(schema_objects)) return false;
    auto index_current = has_current_search_index(conn);
    if (!index_current) return fail(index_current.error());
    if (!*index_current) return false;
    auto tuned = has_search_index_tuning(conn);
    if (!tuned) return fail(tuned.error());
    if (!*tuned) return false;
    for (const Migration& migration : migrations) {
        auto has = has_column(conn, migration);
        if (!has) return fail(has.error());
        if (!*has) return false;
    }
    return true;
}

// What changed since a revision (the window's reload, the batches of sync) is found without reading
// the whole tables.
constexpr const char* revision_indexes = "CREATE INDEX IF NOT EXISTS notes_rev ON notes(rev);\n"
                                         "CREATE INDEX IF NOT EXISTS images_rev ON images(rev);\n";

// The head of the notes list (pinned first, then newest, then the newer row), the head of the trash
// and the number of live and trashed notes are read from this index without reading the other
// notes: a note's flags lie after its body in its row, so that any scan of them reads every text.
constexpr const char* list_order_index =
    "CREATE INDEX IF NOT EXISTS notes_listed ON notes(deleted, pinned, modified);\n";

// Each note's counts for the statistics (see Store::live_text_counts): every write through the
// store writes a note's row. These triggers drop it whatever connection changes the note's title or
// body, deletes it, or inserts a note at its row; a change of the trash state alone leaves the text
// as it was counted, so its row stays and only the live flag follows. The trigger of an older schema
// that also dropped the row on a trash change is replaced.
constexpr const char* note_counts_batch = R"(
CREATE TABLE IF NOT EXISTS note_counts(
  note INTEGER PRIMARY KEY,
  live INTEGER NOT NULL,
  words INTEGER NOT NULL,
  tasks INTEGER NOT NULL,
  done INTEGER NOT NULL
);
DROP TRIGGER IF EXISTS note_counts_update;
CREATE TRIGGER IF NOT EXISTS note_counts_insert AFTER INSERT ON notes BEGIN
  DELETE FROM note_counts WHERE note=new.rowid;
END;
CREATE TRIGGER IF NOT EXISTS note_counts_text AFTER UPDATE ON notes
WHEN old.title IS NOT new.title OR old.body IS NOT new.body OR old.rowid IS NOT new.rowid BEGIN
  DELETE FROM note_counts WHERE note=old.rowid OR note=new.rowid;
END;
CREATE TRIGGER IF NOT EXISTS note_counts_trash AFTER UPDATE OF deleted ON notes
WHEN old.deleted IS NOT new.deleted AND old.title IS new.title AND old.body IS new.body
  AND old.rowid IS new.rowid BEGIN
  UPDATE note_counts SET live=(new.deleted=0) WHERE note=new.rowid;
END;
CREATE TRIGGER IF NOT EXISTS note_counts_delete AFTER DELETE ON notes BEGIN
  DELETE FROM note_counts WHERE note=old.rowid;
END;
)";

// What the imports gave (store/import_base.h). A row of `held` 1 keeps no text: the note holds it,
// and the first change of the note's text by any writer copies the old text in. A purge drops the
// text (only the import's digest stays: the user asked for the text to go). A note that arrives
// with a source from anywhere but an import (a peer, an export) gets a row that is not trusted.
constexpr const char* import_bases_batch = R"(
CREATE TABLE IF NOT EXISTS import_bases(
  note_id TEXT NOT NULL,
  origin INTEGER NOT NULL,
  trusted INTEGER NOT NULL,
  held INTEGER NOT NULL,
  digest TEXT,
  modified INTEGER,
  title TEXT,
  body TEXT,
  folder TEXT,
  PRIMARY KEY(note_id, origin)
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS import_bases_arrived AFTER INSERT ON notes
WHEN new.source<>'' AND new.deleted<>2 BEGIN
  INSERT OR IGNORE INTO import_bases(note_id,origin,trusted,held) VALUES(new.id,0,0,1);
END;
CREATE TRIGGER IF NOT EXISTS import_bases_edited AFTER UPDATE OF title, body, folder ON notes
WHEN old.title IS NOT new.title OR old.body IS NOT new.body OR old.folder IS NOT new.folder BEGIN
  UPDATE import_bases SET held=0, title=old.title, body=old.body, folder=old.folder
  WHERE note_id=old.id AND held=1;
END;
CREATE TRIGGER IF NOT EXISTS import_bases_purged AFTER UPDATE OF deleted ON notes
WHEN new.deleted=2 AND old.deleted<>2 BEGIN
  UPDATE import_bases SET held=0, title=NULL, body=NULL, folder=NULL WHERE note_id=new.id;
END;
CREATE TRIGGER IF NOT EXISTS import_bases_removed AFTER DELETE ON notes BEGIN
  DELETE FROM import_bases WHERE note_id=old.id;
END;
)";

// What sync last exchanged of a note (store/sync_base.h). A row is made by the first change of the
// note after an exchange (every change moves `modified`), on a device that holds a sync code,
// keeping the version as it was:
// one statement in a trigger, so no writer of notes needs to know about sync. A purge drops the
// row with the text.
constexpr const char* sync_bases_batch = R"(
CREATE TABLE IF NOT EXISTS sync_bases(
  note_id TEXT PRIMARY KEY,
  held INTEGER NOT NULL,
  title TEXT,
  body TEXT,
  folder TEXT,
  modified INTEGER,
  older TEXT NOT NULL DEFAULT ''
) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS sync_bases_edited AFTER UPDATE OF modified ON notes
WHEN old.modified IS NOT new.modified AND new.deleted<>2
  AND EXISTS(SELECT 1 FROM meta WHERE key='sync_code' AND value<>'') BEGIN
  INSERT INTO sync_bases(note_id,held,title,body,folder,modified)
  VALUES(old.id,0,old.title,old.body,old.folder,old.modified)
  ON CONFLICT(note_id) DO UPDATE SET held=0, title=excluded.title, body=excluded.body,
  folder=excluded.folder, modified=excluded.modified WHERE sync_bases.held=1;
END;
CREATE TRIGGER IF NOT EXISTS sync_bases_purged AFTER UPDATE OF deleted ON notes
WHEN new.deleted=2 BEGIN
  DELETE FROM sync_bases WHERE note_id=new.id;
END;
CREATE TRIGGER IF NOT EXISTS sync_bases_removed AFTER DELETE ON notes BEGIN
  DELETE FROM sync_bases WHERE note_id=old.id;
END;
)";

// The notes imported before the store kept bases: what their imports gave is not known, so each
// is taken as it stands, untrusted, as a note that arrives from elsewhere is.
constexpr const char* import_bases_of_earlier_notes =
    "INSERT OR IGNORE INTO import_bases(note_id,origin,trusted,held) "
    "SELECT id,0,0,1 FROM notes WHERE source<>'' AND deleted<>2";

Result<bool> has_table(Connection& conn, const char* name)
{
    auto stmt = conn.prepare_uncached("SELECT 1 FROM sqlite_schema WHERE type='table' AND name=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, name); !bound) return fail(bound.error());
    return stmt->step();
}

// Made once, by the first connection that opens the store with write access after an update,
// inside the schema's write transaction; a store opened for reading only searches with the index
// it has, whatever its options. A store whose SQLite has no FTS5 opens without it (or keeps the
// older one): searches then read every note, and the next open tries again.
void add_search_index(Connection& conn)
{
    auto current = has_current_search_index(conn);
    if (!current) return;
    if (!conn.exec("SAVEPOINT search_index")) return;
    bool made = true;
    if (!*current) {
        const std::string batch =
            fmt::format(search_index_batch, search_index_table, search_index_statement());
        made = conn.exec(batch.c_str()).has_value();
    }
    // The index only speeds searches up: a store left without it opens and searches all the same
    // (see above), so a savepoint that cannot be ended is left to the schema's own transaction.
    if (!made || !tune_search_index(conn)) (void)conn.exec("ROLLBACK TO search_index");
    (void)conn.exec("RELEASE search_index");
}

} // namespace

Result<void> apply_schema(Connection& conn)
{
    auto current = schema_is_current(conn);
    if (!current) return fail(current.error());
    if (*current) return {};

    // One write transaction: processes that create or upgrade the same store at once take turns,
    // and each finds what the one before it made.
    auto tx = WriteTransaction::begin(conn);
    if (!tx) return fail(tx.error());
    if (auto done = conn.exec(schema_batch); !done) return done;
    for (const Migration& migration : migrations) {
        auto has = has_column(conn, migration);
        if (!has) return fail(has.error());
        if (*has) continue;
        if (auto done = conn.exec(migration.sql); !done) {
            return fail(done.error().context(std::string("adding the column ") + migration.table + "." +
                                             migration.column));
        }
    }
    if (auto done = conn.exec(revision_indexes); !done) return done;
    if (auto done = conn.exec(list_order_index); !done) return done;
    if (auto done = conn.exec(note_counts_batch); !done) return done;
    auto had_bases = has_table(conn, "import_bases");
    if (!had_bases) return fail(had_bases.error());
    if (auto done = conn.exec(import_bases_batch); !done) return done;
    if (!*had_bases) {
        if (auto done = conn.exec(import_bases_of_earlier_notes); !done) return done;
    }
    if (auto done = conn.exec(sync_bases_batch); !done) return done;
    auto rule = counts_follow_rule(conn);
    if (!rule) return fail(rule.error());
    if (!*rule) {
        if (auto done = conn.exec("DELETE FROM note_counts"); !done) return done;
        const std::string version = fmt::format("PRAGMA user_version = {}", counting_rule);
        if (auto done = conn.exec(version.c_str()); !done) return done;
    }
    add_search_index(conn);
    return tx->commit();
}

Result<bool> counts_follow_rule(Connection& conn)
{
    auto version = user_version(conn);
    if (!version) return fail(version.error());
    return *version >= counting_rule;
}

} // namespace tesmora::store
