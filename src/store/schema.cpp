#include "store/schema.h"

#include "store/sqlite.h"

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

} // namespace

Result<void> apply_schema(Connection& conn)
{
    if (auto done = conn.exec(schema_batch); !done) return done;
    for (const char* sql : migrations)
        (void)conn.exec(sql);
    return {};
}

} // namespace tesmora::store
