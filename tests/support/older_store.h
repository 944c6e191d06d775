#pragma once
// The tables as the first version of the program made them: no search words on the images, no
// revisions. Opening such a store adds the missing columns.

namespace tesmora::testing {

inline constexpr const char* first_version_schema =
    "CREATE TABLE notes(id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT '',"
    " folder TEXT NOT NULL DEFAULT '', created INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0, pinned INTEGER NOT NULL DEFAULT 0, source TEXT NOT NULL DEFAULT '',"
    " secrets TEXT NOT NULL DEFAULT '{}');"
    "CREATE TABLE images(id TEXT PRIMARY KEY, note_id TEXT NOT NULL, created INTEGER NOT NULL,"
    " modified INTEGER NOT NULL, deleted INTEGER NOT NULL DEFAULT 0, strokes TEXT NOT NULL DEFAULT '[]');";

} // namespace tesmora::testing
