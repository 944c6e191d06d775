/*
 * Reads notes together with what their last import gave, and stores that base after an import. The
 * joined lookups, by source, id or prefix, share one column layout: the note is decoded first,
 * then its base, because a base marked as held has no text of its own and borrows the note's.
 * Writing goes the other way, many bases to a statement and all statements in one transaction.
 * Prefix searches, over note sources and over the meta table alike, are turned into a range from
 * the prefix up to an excluded end.
 */
#include "store/note_rows.h"
#include "store/sqlite.h"
#include "store/statement_rows.h"
#include "store/store.h"

#include <sqlite3.h>

#include <algorithm>

namespace tesmora::store {

namespace {

// After the note's columns: whether a row was found, then the row.
#define BASE_COLUMNS "b.note_id IS NOT NULL,b.trusted,b.held,b.digest,b.modified,b.title,b.body,b.folder"
// In the joined selects the base follows the note's columns, so its first index is their count.
constexpr int base_first = note_column_count;

// The origin is tested in the join and not in WHERE, so a note without a base of that origin still
// comes back, with 0 in the first base column.
constexpr const char* imported_by_source_sql =
    "SELECT " NOTE_COLUMNS_OF("n") "," BASE_COLUMNS " FROM notes n LEFT JOIN import_bases b "
                                   "ON b.note_id=n.id AND b.origin=?2 WHERE n.source=?1 AND n.source<>''";
constexpr const char* imported_by_id_sql =
    "SELECT " NOTE_COLUMNS_OF("n") "," BASE_COLUMNS " FROM notes n LEFT JOIN import_bases b "
                                   "ON b.note_id=n.id AND b.origin=?2 WHERE n.id=?1";
// The range of the source index that the prefix covers: from the prefix to the first text past
// every text it begins (past_prefix).
constexpr const char* imported_by_prefix_sql = "SELECT " NOTE_COLUMNS_OF(
    "n") "," BASE_COLUMNS " FROM notes n LEFT JOIN import_bases b "
         "ON b.note_id=n.id AND b.origin=?3 WHERE n.source>=?1 AND n.source<?2 ORDER BY n.source";
// The base alone, for a caller that already has the note. The constant 1 fills the place of the
// "row was found" column, so base_from_row can read this layout from column 0.
constexpr const char* base_of_note_sql = "SELECT 1,trusted,held,digest,modified,title,body,folder "
                                         "FROM import_bases b WHERE note_id=?1 AND origin=?2";

// Keeps NULL apart from an empty text: the first means that nothing is stored.
Result<std::optional<std::string>> optional_text(const Statement& row, int column)
{
    if (sqlite3_column_type(row.handle(), column) == SQLITE_NULL) return std::optional<std::string>();
    auto text = row.text(column);
    if (!text) return fail(text.error());
    return std::optional<std::string>(std::move(*text));
}

// The base in the columns from `first` (BASE_COLUMNS), of a note whose own text is `own`.
Result<std::optional<ImportBase>> base_from_row(const Statement& row, int first, const NoteText& own)
{
    auto present = row.integer(first);
    if (!present) return fail(present.error());
    // The join found no base; the columns after this one are NULL and must not be read as values.
    if (*present == 0) return std::optional<ImportBase>();
    ImportBase base;
    auto trusted = row.integer(first + 1);
    if (!trusted) return fail(trusted.error());
    base.trusted = *trusted != 0;
    auto held = row.integer(first + 2);
    if (!held) return fail(held.error());
    auto digest = optional_text(row, first + 3);
    if (!digest) return fail(digest.error());
    base.digest = std::move(*digest);
    if (sqlite3_column_type(row.handle(), first + 4) != SQLITE_NULL) {
        auto modified = row.integer(first + 4);
        if (!modified) return fail(modified.error());
        base.modified = *modified;
    }
    // Three cases: a held row takes the note's present text, a row with a title has its own copy,
    // and a row with neither has no text left. The title stands for all three text columns, which
    // bind_base_row sets or clears together.
    if (*held != 0) {
        base.text = own;
    } else if (sqlite3_column_type(row.handle(), first + 5) != SQLITE_NULL) {
        NoteText text;
        auto title = row.text(first + 5);
        if (!title) return fail(title.error());
        text.title = std::move(*title);
        auto body = row.text(first + 6);
        if (!body) return fail(body.error());
        text.body = std::move(*body);
        auto folder = row.text(first + 7);
        if (!folder) return fail(folder.error());
        text.folder = std::move(*folder);
        base.text = std::move(text);
    }
    return std::optional<ImportBase>(std::move(base));
}

Result<ImportedNote> imported_from_row(const Statement& row)
{
    auto note = note_from_row(row, 0);
    if (!note) return fail(note.error());
    // text_of copies the fields, so the base keeps its text when the note is moved out below.
    auto base = base_from_row(row, base_first, text_of(*note));
    if (!base) return fail(base.error());
    return ImportedNote{std::move(*note), std::move(*base)};
}

// Reads at most one row and ignores further ones. No row is an empty optional, while a note
// without a base is a note whose `base` is empty.
Result<std::optional<ImportedNote>> first_imported(Statement& stmt)
{
    auto row = stmt.step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<ImportedNote>();
    auto imported = imported_from_row(stmt);
    if (!imported) return fail(imported.error());
    return std::optional<ImportedNote>(std::move(*imported));
}

// Must equal the number of question marks in a row of upsert_bases_sql and of values bound by
// bind_base_row; the rows' parameter positions are computed from it.
constexpr std::size_t base_parameters = 9;

// One INSERT for `rows` bases, which must be at least 1: two rows give two groups and 18
// parameters. On a conflict everything but the key is replaced, NULLs included, so nothing of an
// earlier base remains.
std::string upsert_bases_sql(std::size_t rows)
{
    std::string sql =
        "INSERT INTO import_bases(note_id,origin,trusted,held,digest,modified,title,body,folder) "
        "VALUES ";
    for (std::size_t row = 0; row < rows; ++row)
        sql += row == 0 ? "(?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?)";
    sql += " ON CONFLICT(note_id,origin) DO UPDATE SET trusted=excluded.trusted, held=excluded.held, "
           "digest=excluded.digest, modified=excluded.modified, title=excluded.title, body=excluded.body, "
           "folder=excluded.folder";
    return sql;
}

// Binds nine parameters from `first`, in the order of the INSERT's columns. The row is always
// marked trusted, since what comes through here was given by an import on this device.
Result<void> bind_base_row(Statement& stmt, int first, const ImportBaseWrite& base)
{
    Result<void> bound = stmt.bind(first, base.note_id);
    if (bound) bound = stmt.bind(first + 1, static_cast<int64_t>(base.origin));
    if (bound) bound = stmt.bind(first + 2, int64_t{1});
    if (bound) bound = stmt.bind(first + 3, int64_t{base.held ? 1 : 0});
    if (bound) bound = stmt.bind(first + 4, base.digest);
    if (bound) bound = base.modified ? stmt.bind(first + 5, *base.modified) : stmt.bind_null(first + 5);
    // For a held base the three texts are cleared, even if an earlier row had them, and
    // `base.text` is not stored. Setting `held` for a note that differs from the text would make
    // the note's own words pass for the import's.
    if (base.held) {
        if (bound) bound = stmt.bind_null(first + 6);
        if (bound) bound = stmt.bind_null(first + 7);
        if (bound) bound = stmt.bind_null(first + 8);
    } else {
        if (bound) bound = stmt.bind(first + 6, base.text.title);
        if (bound) bound = stmt.bind(first + 7, base.text.body);
        if (bound) bound = stmt.bind(first + 8, base.text.folder);
    }
    return bound;
}

// The first text after every text that begins with `prefix`: its last byte moved on by one. The
// prefixes asked for are ASCII (keys, setting names): one that ends in byte 0xff is refused.
Result<std::string> past_prefix(std::string_view prefix)
{
    std::string end(prefix);
    // An empty prefix has no last byte to move on, so it is refused as well.
    if (end.empty() || static_cast<unsigned char>(end.back()) == 0xff) return fail("unsupported prefix");
    // For "key:" this gives "key;", and the range takes in "key:a" but not "key;". The cast keeps
    // the arithmetic on 0 to 255 where char is signed.
    end.back() = static_cast<char>(static_cast<unsigned char>(end.back()) + 1);
    return end;
}

} // namespace

NoteText text_of(const records::Note& note)
{
    return NoteText{note.title, note.body, note.folder};
}

// Joins the base of origin `source` only: a note that has just an export_copy base comes back
// without one.
Result<std::optional<ImportedNote>> Store::imported_note_by_source(std::string_view source) const
{
    auto stmt = conn_->prepare(imported_by_source_sql);
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, source);
    if (bound) bound = stmt->bind(2, static_cast<int64_t>(ImportOrigin::source));
    if (!bound) return fail(bound.error());
    return first_imported(*stmt);
}

// The origin chooses which base is attached, not whether the note is found.
Result<std::optional<ImportedNote>> Store::imported_note(std::string_view id, ImportOrigin origin) const
{
    auto stmt = conn_->prepare(imported_by_id_sql);
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, id);
    if (bound) bound = stmt->bind(2, static_cast<int64_t>(origin));
    if (!bound) return fail(bound.error());
    return first_imported(*stmt);
}

// `note` must be the note as it is stored now: for a held base its text is returned as the
// import's, so passing an edited copy would hide the edit.
Result<std::optional<ImportBase>> Store::import_base(const records::Note& note, ImportOrigin origin) const
{
    auto stmt = conn_->prepare(base_of_note_sql);
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, note.id);
    if (bound) bound = stmt->bind(2, static_cast<int64_t>(origin));
    if (!bound) return fail(bound.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<ImportBase>();
    return base_from_row(*stmt, 0, text_of(note));
}

// Notes come in order of their source. Characters such as % and _ in the prefix have no special
// meaning, as they would in a LIKE pattern.
Result<std::vector<ImportedNote>> Store::imported_notes_with_prefix(std::string_view prefix) const
{
    const auto end = past_prefix(prefix);
    if (!end) return fail(end.error());
    auto stmt = conn_->prepare(imported_by_prefix_sql);
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, prefix);
    if (bound) bound = stmt->bind(2, *end);
    if (bound) bound = stmt->bind(3, static_cast<int64_t>(ImportOrigin::source));
    if (!bound) return fail(bound.error());
    return rows_of(*stmt, imported_from_row);
}

// Either all bases are stored or none: an error in any part returns before the commit. An empty
// list does not start a transaction.
Result<void> Store::put_import_bases(std::span<const ImportBaseWrite> bases)
{
    if (bases.empty()) return {};
    auto tx = WriteTransaction::begin(*conn_);
    if (!tx) return fail(tx.error());
    // A limit of -1 asks for the present value without changing it.
    const int parameters = sqlite3_limit(connection(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    // As many rows as the connection's parameter limit allows, from 1 to 500: a limit of 999 gives
    // 111 rows, one of 32766 would give 3640 and is cut to 500.
    const std::size_t per_statement = std::clamp<std::size_t>(
        parameters > 0 ? static_cast<std::size_t>(parameters) / base_parameters : 1, 1, 500);
    for (std::size_t from = 0; from < bases.size(); from += per_statement) {
        // The last part may be shorter, so the statement is built for each part's own size: 1200
        // bases at 500 go as 500, 500 and 200.
        const auto part = bases.subspan(from, std::min(per_statement, bases.size() - from));
        auto stmt = conn_->prepare(upsert_bases_sql(part.size()));
        if (!stmt) return fail(stmt.error());
        for (std::size_t row = 0; row < part.size(); ++row) {
            // SQLite numbers parameters from 1, so the rows begin at 1, 10, 19 and so on.
            if (auto bound = bind_base_row(*stmt, static_cast<int>(row * base_parameters + 1), part[row]);
                !bound)
                return bound;
        }
        if (auto done = stmt->run(); !done) return done;
    }
    return tx->commit();
}

// The same range search as for note sources, over the meta keys. Keys are returned whole, with the
// prefix still on them.
Result<std::vector<std::pair<std::string, std::string>>>
Store::meta_with_prefix(std::string_view prefix) const
{
    const auto end = past_prefix(prefix);
    if (!end) return fail(end.error());
    auto stmt = conn_->prepare("SELECT key,value FROM meta WHERE key>=?1 AND key<?2 ORDER BY key");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, prefix);
    if (bound) bound = stmt->bind(2, *end);
    if (!bound) return fail(bound.error());
    return rows_of(*stmt, [](const Statement& row) -> Result<std::pair<std::string, std::string>> {
        auto key = row.text(0);
        if (!key) return fail(key.error());
        auto value = row.text(1);
        if (!value) return fail(value.error());
        return std::pair(std::move(*key), std::move(*value));
    });
}

} // namespace tesmora::store
