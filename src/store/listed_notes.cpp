// What the window's lists read: every listed note with its remembered points in one query, or only
// the rows written since the revision it last read, so that an outside write costs the window the
// rows it changed rather than the whole store.
#include "records/records_json.h"
#include "store/note_rows.h"
#include "store/sqlite.h"
#include "store/statement_rows.h"
#include "store/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

namespace tesmora::store {

namespace {

constexpr const char* listed_columns =
    "SELECT n.rowid,n.rev,n.id,n.title,n.body,n.folder,n.created,n.modified,n.deleted,n.pinned,"
    "n.source,n.secrets,p.points FROM notes n LEFT JOIN ai_points p ON p.note_id=n.id ";

Result<ListedNote> listed_from_row(const Statement& row)
{
    ListedNote listed;
    auto rowid = row.integer(0);
    if (!rowid) return fail(rowid.error());
    listed.rowid = *rowid;
    auto rev = row.integer(1);
    if (!rev) return fail(rev.error());
    listed.rev = *rev;
    auto note = note_from_row(row, 2);
    if (!note) return fail(note.error());
    listed.note = std::move(*note);
    constexpr int points_column = 2 + note_column_count;
    if (sqlite3_column_type(row.handle(), points_column) != SQLITE_NULL) {
        // Points that do not read are no points, as Store::ai_points reads them.
        auto text = row.text_view(points_column);
        auto points = text ? records::parse_points_column(*text) : Result<std::vector<records::Point>>();
        listed.points = points ? std::move(*points) : std::vector<records::Point>();
    }
    return listed;
}

Result<std::vector<ListedNote>> listed_rows(Statement& stmt)
{
    return rows_of(stmt, listed_from_row);
}

} // namespace

Result<std::vector<ListedNote>> Store::listed_notes(int64_t since) const
{
    const std::string sql =
        std::string(listed_columns) + (since < 0 ? "WHERE n.deleted<2 ORDER BY n.modified DESC, n.rowid DESC"
                                                 : "WHERE n.rev>?1 ORDER BY n.rev");
    auto stmt = conn_->prepare(sql);
    if (!stmt) return fail(stmt.error());
    if (since >= 0) {
        if (auto bound = stmt->bind(1, since); !bound) return fail(bound.error());
    }
    return listed_rows(*stmt);
}

Result<std::vector<ListedNote>> Store::listed_head(std::size_t limit, bool trashed) const
{
    // Each query is the list index read backwards from one end of its (deleted, pinned) range, in
    // the list's own order, and stops after `limit` rows.
    const auto rows = [&](const char* where_order) -> Result<std::vector<ListedNote>> {
        auto stmt = conn_->prepare(std::string(listed_columns) + where_order + " LIMIT ?1");
        if (!stmt) return fail(stmt.error());
        if (auto bound = stmt->bind(1, static_cast<int64_t>(std::min<std::size_t>(limit, INT64_MAX))); !bound)
            return fail(bound.error());
        return listed_rows(*stmt);
    };
    if (!trashed) return rows("WHERE n.deleted=0 ORDER BY n.pinned DESC, n.modified DESC, n.rowid DESC");
    // The trash ignores the pin: its unpinned and its pinned heads are merged by time and row.
    auto head = rows("WHERE n.deleted=1 AND n.pinned=0 ORDER BY n.modified DESC, n.rowid DESC");
    if (!head) return head;
    auto pinned = rows("WHERE n.deleted=1 AND n.pinned<>0 ORDER BY n.modified DESC, n.rowid DESC");
    if (!pinned) return pinned;
    if (pinned->empty()) return head;
    std::vector<ListedNote> merged;
    merged.reserve(head->size() + pinned->size());
    std::merge(std::make_move_iterator(head->begin()), std::make_move_iterator(head->end()),
               std::make_move_iterator(pinned->begin()), std::make_move_iterator(pinned->end()),
               std::back_inserter(merged), [](const ListedNote& a, const ListedNote& b) {
                   if (a.note.modified != b.note.modified) return a.note.modified > b.note.modified;
                   return a.rowid > b.rowid;
               });
    merged.resize(std::min(merged.size(), limit));
    return merged;
}

Result<std::vector<ListedNote>> Store::listed_with_images() const
{
    // From the pictures to their notes (CROSS JOIN keeps that order): the planner would otherwise
    // read every live note and look each up among the pictures.
    auto stmt = conn_->prepare(
        "SELECT n.rowid,n.rev,n.id,n.title,n.body,n.folder,n.created,n.modified,n.deleted,n.pinned,"
        "n.source,n.secrets,p.points FROM (SELECT DISTINCT note_id FROM images WHERE deleted=0) i "
        "CROSS JOIN notes n ON n.id=i.note_id LEFT JOIN ai_points p ON p.note_id=n.id WHERE n.deleted=0");
    if (!stmt) return fail(stmt.error());
    return listed_rows(*stmt);
}

Result<std::vector<ListedNote>> Store::listed_page(int64_t after_rowid, std::size_t limit,
                                                   int64_t last_rowid) const
{
    auto stmt = conn_->prepare(std::string(listed_columns) +
                               "WHERE n.rowid>?1 AND n.rowid<=?3 AND n.deleted<2 ORDER BY n.rowid LIMIT ?2");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, after_rowid);
    if (bound) bound = stmt->bind(2, static_cast<int64_t>(std::min<std::size_t>(limit, INT64_MAX)));
    if (bound) bound = stmt->bind(3, last_rowid);
    if (!bound) return fail(bound.error());
    return listed_rows(*stmt);
}

Result<ListedCounts> Store::listed_counts() const
{
    ListedCounts counts;
    // The list index alone answers, without reading a note.
    auto stmt = conn_->prepare("SELECT deleted, count(*) FROM notes WHERE deleted<2 GROUP BY deleted");
    if (!stmt) return fail(stmt.error());
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) break;
        auto deleted = stmt->integer(0);
        if (!deleted) return fail(deleted.error());
        auto n = stmt->integer(1);
        if (!n) return fail(n.error());
        (*deleted == 0 ? counts.live : counts.trashed) = static_cast<std::size_t>(*n);
    }
    return counts;
}

namespace {

// The one integer of `sql`'s row, 0 for none.
Result<int64_t> highest_value(Connection& conn, const char* sql)
{
    auto stmt = conn.prepare(sql);
    if (!stmt) return fail(stmt.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row || sqlite3_column_type(stmt->handle(), 0) == SQLITE_NULL) return int64_t{0};
    return stmt->integer(0);
}

} // namespace

Result<int64_t> Store::highest_note_rev() const
{
    return highest_value(*conn_, "SELECT max(rev) FROM notes");
}

Result<int64_t> Store::highest_note_rowid() const
{
    return highest_value(*conn_, "SELECT max(rowid) FROM notes");
}

Result<int64_t> Store::highest_image_rev() const
{
    return highest_value(*conn_, "SELECT max(rev) FROM images");
}

Result<std::vector<std::pair<std::string, int64_t>>> Store::ai_points_written() const
{
    auto stmt = conn_->prepare("SELECT note_id, updated FROM ai_points");
    if (!stmt) return fail(stmt.error());
    return rows_of(*stmt, [](const Statement& row) -> Result<std::pair<std::string, int64_t>> {
        auto id = row.text(0);
        if (!id) return fail(id.error());
        auto updated = row.integer(1);
        if (!updated) return fail(updated.error());
        return std::pair(std::move(*id), *updated);
    });
}

} // namespace tesmora::store
