#pragma once
// Reading notes from query rows: the column list every note query selects, and the reader that
// turns those columns into a Note.

#include "error/result.h"
#include "records/records.h"

#include <string_view>

namespace tesmora::store {

class Statement;

// id, title, body, folder, created, modified, deleted, pinned, source, secrets.
#define NOTE_COLUMNS "id,title,body,folder,created,modified,deleted,pinned,source,secrets"
inline constexpr int note_column_count = 10;
// The same columns of the table named `t` (a string literal), for queries that join other tables.
#define NOTE_COLUMNS_OF(t)                                                                                   \
    t ".id," t ".title," t ".body," t ".folder," t ".created," t ".modified," t ".deleted," t ".pinned," t   \
      ".source," t ".secrets"

// The note of the ten columns that begin at `first`; a column of another type is an error.
Result<records::Note> note_from_row(const Statement& row, int first);
// The same, read into `note` (every field written); on an error the note is left partly read.
Result<void> read_note_row(const Statement& row, int first, records::Note& note);

// The marks of the secrets column's text; marks that do not read are none.
records::SecretMarks secrets_of_column(std::string_view text);

} // namespace tesmora::store
