#include "store/note_rows.h"

#include "records/records_json.h"
#include "store/sqlite.h"

#include <sqlite3.h>

#include <array>

namespace tesmora::store {

records::SecretMarks secrets_of_column(std::string_view text)
{
    // Almost every note carries no marks; those two texts need no JSON parser.
    if (text == "{}" || text == R"({"yes":[],"no":[]})") return {};
    auto marks = records::parse_secrets_column(text);
    return marks ? std::move(*marks) : records::SecretMarks{};
}

namespace {

// The storage class of each of the ten columns.
constexpr std::array<int, note_column_count> note_column_types{
    SQLITE_TEXT,    SQLITE_TEXT,    SQLITE_TEXT,    SQLITE_TEXT, SQLITE_INTEGER,
    SQLITE_INTEGER, SQLITE_INTEGER, SQLITE_INTEGER, SQLITE_TEXT, SQLITE_TEXT};

} // namespace

// The columns' types are checked first, all of them, and each text then goes straight into the
// note's own string: read through the typed readers (a text, its result, a note, the note's result,
// each moved into the next), a list of 10,000 notes took a fifth longer.
Result<void> read_note_row(const Statement& row, int first, records::Note& note)
{
    sqlite3_stmt* stmt = row.handle();
    for (int column = 0; column < note_column_count; ++column) {
        const int type = note_column_types[static_cast<std::size_t>(column)];
        if (sqlite3_column_type(stmt, first + column) == type) continue;
        // The reader of that type gives the error.
        if (type == SQLITE_TEXT) return fail(row.text_view(first + column).error());
        return fail(row.integer(first + column).error());
    }
    const auto text_into = [&row, stmt](int column, std::string& into) -> Result<void> {
        if (const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))) {
            into.assign(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
            return {};
        }
        // Out of memory, or a text of another encoding that did not convert: the reader tells.
        auto text = row.text_view(column);
        if (!text) return fail(text.error());
        into.assign(*text);
        return {};
    };
    if (auto read = text_into(first, note.id); !read) return read;
    if (auto read = text_into(first + 1, note.title); !read) return read;
    if (auto read = text_into(first + 2, note.body); !read) return read;
    if (auto read = text_into(first + 3, note.folder); !read) return read;
    note.created = sqlite3_column_int64(stmt, first + 4);
    note.modified = sqlite3_column_int64(stmt, first + 5);
    const int64_t deleted = sqlite3_column_int64(stmt, first + 6);
    note.deleted = deleted != 0;
    note.purged = deleted == 2;
    note.pinned = sqlite3_column_int64(stmt, first + 7) != 0;
    if (auto read = text_into(first + 8, note.source); !read) return read;
    std::string secrets;
    if (auto read = text_into(first + 9, secrets); !read) return read;
    note.secrets = secrets_of_column(secrets);
    return {};
}

Result<records::Note> note_from_row(const Statement& row, int first)
{
    records::Note note;
    if (auto read = read_note_row(row, first, note); !read) return fail(read.error());
    return note;
}

} // namespace tesmora::store
