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
#include <array>
#include <cstdint>
#include <iterator>
#include <string>

namespace tesmora::store {

namespace {

constexpr const char* listed_columns =
    "SELECT n.rowid,n.rev,n.id,n.title,n.body,n.folder,n.created,n.modified,n.deleted,n.pinned,"
    "n.source,n.secrets,p.points FROM notes n LEFT JOIN ai_points p ON p.note_id=n.id ";

constexpr int points_column = 2 + note_column_count;

// The row's points; points that do not read are no points, as Store::ai_points reads them.
std::optional<std::vector<records::Point>> points_of_row(const Statement& row)
{
    if (sqlite3_column_type(row.handle(), points_column) == SQLITE_NULL) return std::nullopt;
    auto text = row.text_view(points_column);
    auto points = text ? records::parse_points_column(*text) : Result<std::vector<records::Point>>();
    return points ? std::move(*points) : std::vector<records::Point>();
}

Result<ListedRow> listed_from_row(const Statement& row)
{
    ListedRow listed;
    auto rowid = row.integer(0);
    if (!rowid) return fail(rowid.error());
    listed.rowid = *rowid;
    auto rev = row.integer(1);
    if (!rev) return fail(rev.error());
    listed.rev = *rev;
    auto note = note_from_row(row, 2);
    if (!note) return fail(note.error());
    listed.note = std::move(*note);
    listed.points = points_of_row(row);
    return listed;
}

// The row as a view of its columns (those of listed_columns), with the types note_from_row asks.
Result<void> view_of_row(const Statement& row, ListedRowView& view)
{
    auto rowid = row.integer(0);
    if (!rowid) return fail(rowid.error());
    view.rowid = *rowid;
    constexpr int first = 2;
    const std::array<std::string_view*, 4> texts = {&view.id, &view.title, &view.body, &view.folder};
    for (int k = 0; k < 4; ++k) {
        auto text = row.text_view(first + k);
        if (!text) return fail(text.error());
        *texts[static_cast<std::size_t>(k)] = *text;
    }
    auto modified = row.integer(first + 5);
    if (!modified) return fail(modified.error());
    view.modified = *modified;
    auto deleted = row.integer(first + 6);
    if (!deleted) return fail(deleted.error());
    view.deleted = *deleted != 0;
    auto pinned = row.integer(first + 7);
    if (!pinned) return fail(pinned.error());
    view.pinned = *pinned != 0;
    auto secrets = row.text_view(first + 9);
    if (!secrets) return fail(secrets.error());
    view.secrets = secrets_of_column(*secrets);
    view.points = points_of_row(row);
    return {};
}

Result<std::vector<ListedRow>> listed_rows(Statement& stmt)
{
    return rows_of(stmt, listed_from_row);
}

} // namespace

Result<std::vector<ListedRow>> Store::listed_notes(int64_t since) const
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

Result<std::vector<ListedRow>> Store::listed_head(std::size_t limit, bool trashed) const
{
    // Each query is the list index read backwards from one end of its (deleted, pinned) range, in
    // the list's own order, and stops after `limit` rows.
    const auto rows = [&](const char* where_order) -> Result<std::vector<ListedRow>> {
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
    std::vector<ListedRow> merged;
    merged.reserve(head->size() + pinned->size());
    std::merge(std::make_move_iterator(head->begin()), std::make_move_iterator(head->end()),
               std::make_move_iterator(pinned->begin()), std::make_move_iterator(pinned->end()),
               std::back_inserter(merged), [](const ListedRow& a, const ListedRow& b) {
                   if (a.note.modified != b.note.modified) return a.note.modified > b.note.modified;
                   return a.rowid > b.rowid;
               });
    merged.resize(std::min(merged.size(), limit));
    return merged;
}

Result<std::vector<ListedRow>> Store::listed_with_images() const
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

Result<std::size_t> Store::visit_listed_page(int64_t after_rowid, std::size_t limit, int64_t last_rowid,
                                             const std::function<void(ListedRowView&)>& visit) const
{
    auto stmt = conn_->prepare(std::string(listed_columns) +
                               "WHERE n.rowid>?1 AND n.rowid<=?3 AND n.deleted<2 ORDER BY n.rowid LIMIT ?2");
    if (!stmt) return fail(stmt.error());
    Result<void> bound = stmt->bind(1, after_rowid);
    if (bound) bound = stmt->bind(2, static_cast<int64_t>(std::min<std::size_t>(limit, INT64_MAX)));
    if (bound) bound = stmt->bind(3, last_rowid);
    if (!bound) return fail(bound.error());
    std::size_t visited = 0;
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) return visited;
        ListedRowView view;
        if (auto read = view_of_row(*stmt, view); !read) return fail(read.error());
        visit(view);
        ++visited;
    }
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
