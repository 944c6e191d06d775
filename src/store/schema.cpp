#include "store/schema.h"

#include "store/sqlite.h"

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

// What the schema batch makes: tables and indexes.
constexpr const char* schema_objects[] = {"notes",       "notes_modified", "notes_source", "images",
                                          "images_note", "meta",           "ai_points",    "point_marks"};

Result<bool> has_column(Connection& conn, const Migration& migration)
{
    auto stmt = conn.prepare_uncached("SELECT 1 FROM pragma_table_info(?1) WHERE name=?2 COLLATE NOCASE");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, migration.table);
    if (bound) bound = stmt->bind(2, migration.column);
    if (!bound) return fail(bound.error());
    return stmt->step();
}

// Whether the database already holds every table, index and column, read without taking the write
// lock: most opens find nothing to do and need not wait for another connection's write.
Result<bool> schema_is_current(Connection& conn)
{
    auto stmt = conn.prepare_uncached("SELECT name FROM sqlite_schema WHERE type IN ('table','index')");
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
    }
    if (found != std::size(schema_objects)) return false;
    for (const Migration& migration : migrations) {
        auto has = has_column(conn, migration);
        if (!has) return fail(has.error());
        if (!*has) return false;
    }
    return true;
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
    return tx->commit();
}

} // namespace tesmora::store
