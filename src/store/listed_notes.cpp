// What the window's lists read: every listed note with its remembered points in one query, or only
// the rows written since the revision it last read, so that an outside write costs the window the
// rows it changed rather than the whole store.
#include "records/records_json.h"
#include "store/note_rows.h"
#include "store/sqlite.h"
#include "store/store.h"

#include <sqlite3.h>

namespace tesmora::store {

Result<std::vector<ListedNote>> Store::listed_notes(int64_t since) const
{
    auto stmt = conn_->prepare(
        since < 0
            ? "SELECT n.rowid,n.rev,n.id,n.title,n.body,n.folder,n.created,n.modified,n.deleted,n.pinned,"
              "n.source,n.secrets,p.points FROM notes n LEFT JOIN ai_points p ON p.note_id=n.id "
              "WHERE n.deleted<2 ORDER BY n.modified DESC, n.rowid DESC"
            : "SELECT n.rowid,n.rev,n.id,n.title,n.body,n.folder,n.created,n.modified,n.deleted,n.pinned,"
              "n.source,n.secrets,p.points FROM notes n LEFT JOIN ai_points p ON p.note_id=n.id "
              "WHERE n.rev>?1 ORDER BY n.rev");
    if (!stmt) return fail(stmt.error());
    if (since >= 0) {
        if (auto bound = stmt->bind(1, since); !bound) return fail(bound.error());
    }
    std::vector<ListedNote> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) return out;
        ListedNote listed;
        auto rowid = stmt->integer(0);
        if (!rowid) return fail(rowid.error());
        listed.rowid = *rowid;
        auto rev = stmt->integer(1);
        if (!rev) return fail(rev.error());
        listed.rev = *rev;
        auto note = note_from_row(*stmt, 2);
        if (!note) return fail(note.error());
        listed.note = std::move(*note);
        constexpr int points_column = 2 + note_column_count;
        if (sqlite3_column_type(stmt->handle(), points_column) != SQLITE_NULL) {
            // Points that do not read are no points, as Store::ai_points reads them.
            auto text = stmt->text_view(points_column);
            auto points = text ? parse_points_column(*text) : Result<std::vector<Point>>();
            listed.points = points ? std::move(*points) : std::vector<Point>();
        }
        out.push_back(std::move(listed));
    }
}

namespace {

Result<int64_t> highest_rev(Connection& conn, const char* sql)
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
    return highest_rev(*conn_, "SELECT max(rev) FROM notes");
}

Result<int64_t> Store::highest_image_rev() const
{
    return highest_rev(*conn_, "SELECT max(rev) FROM images");
}

Result<std::vector<std::pair<std::string, int64_t>>> Store::ai_points_written() const
{
    auto stmt = conn_->prepare("SELECT note_id, updated FROM ai_points");
    if (!stmt) return fail(stmt.error());
    std::vector<std::pair<std::string, int64_t>> out;
    for (;;) {
        auto row = stmt->step();
        if (!row) return fail(row.error());
        if (!*row) return out;
        auto id = stmt->text(0);
        if (!id) return fail(id.error());
        auto updated = stmt->integer(1);
        if (!updated) return fail(updated.error());
        out.emplace_back(std::move(*id), *updated);
    }
}

} // namespace tesmora::store
