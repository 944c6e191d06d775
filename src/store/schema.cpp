#include "store/schema.h"

#include "store/search_index.h"
#include "store/sqlite.h"

#include <fmt/format.h>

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

// Appended columns, oldest first. On a database that has them SQLite answers "duplicate column",
// which is expected; these statements' errors are never fatal.
constexpr const char* migrations[] = {
    "ALTER TABLE images ADD COLUMN words TEXT NOT NULL DEFAULT '[]'",
    "ALTER TABLE notes ADD COLUMN rev INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE images ADD COLUMN rev INTEGER NOT NULL DEFAULT 0",
};

// What changed since a revision (the window's reload, the batches of sync) is found without reading
// the whole tables.
constexpr const char* revision_indexes = "CREATE INDEX IF NOT EXISTS notes_rev ON notes(rev);\n"
                                         "CREATE INDEX IF NOT EXISTS images_rev ON images(rev);\n";

// The search index over the notes table's own text (an external-content FTS5 table: it holds the
// trigrams, not a second copy of the notes), kept in step by triggers whatever connection writes a
// note. A write that leaves title and body as they were (trash, restore, pin) leaves it alone.
// 'rebuild' indexes the notes that were there before the index.
constexpr const char* search_index_batch = R"(
CREATE VIRTUAL TABLE {0} USING fts5(title, body, content='notes', content_rowid='rowid', tokenize='trigram');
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

Result<bool> has_search_index(Connection& conn)
{
    auto stmt = conn.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, search_index_table); !bound) return fail(bound.error());
    return stmt->step();
}

// Made once, by the first connection that opens the store after an update, under the write lock so
// that two processes opening it at once do not both make it. A store whose SQLite has no FTS5 (or
// that cannot take the write lock now) opens without it: searches then read every note, and the
// next open tries again.
void add_search_index(Connection& conn)
{
    if (auto present = has_search_index(conn); !present || *present) return;
    auto tx = WriteTransaction::begin(conn);
    if (!tx) return;
    if (auto present = has_search_index(conn); !present || *present) return;
    const std::string batch = fmt::format(search_index_batch, search_index_table);
    if (!conn.exec(batch.c_str())) return;
    (void)tx->commit();
}

} // namespace

Result<void> apply_schema(Connection& conn)
{
    if (auto done = conn.exec(schema_batch); !done) return done;
    for (const char* sql : migrations)
        (void)conn.exec(sql);
    if (auto done = conn.exec(revision_indexes); !done) return done;
    add_search_index(conn);
    return {};
}

} // namespace tesmora::store
