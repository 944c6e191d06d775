/*
 * Loads, saves and removes a note's row in sync_bases. The held column tells the two kinds of row
 * apart: 0 when the row carries a text of its own, 1 when it carries only digests. The digests
 * share one column, joined by spaces on saving and split again on loading, so their order survives
 * and no digest may contain a space.
 */
#include "store/sqlite.h"
#include "store/store.h"
#include "store/sync_base.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace tesmora::store {

namespace {

// Empty pieces are dropped: "ab  cd" gives "ab", then a space at position 0 that adds nothing,
// then "cd". An empty column gives an empty list.
std::vector<std::string> split_digests(std::string_view text)
{
    std::vector<std::string> digests;
    while (!text.empty()) {
        const auto space = text.find(' ');
        if (space != 0) digests.emplace_back(text.substr(0, space));
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    return digests;
}

} // namespace

// A note without a row is a success holding an empty optional; only a failed database call is an
// error.
Result<std::optional<SyncBase>> Store::sync_base(std::string_view note_id) const
{
    auto stmt =
        conn_->prepare("SELECT held,title,body,folder,older,modified FROM sync_bases WHERE note_id=?1");
    if (!stmt) return fail(stmt.error());
    if (auto bound = stmt->bind(1, note_id); !bound) return fail(bound.error());
    auto row = stmt->step();
    if (!row) return fail(row.error());
    if (!*row) return std::optional<SyncBase>();
    SyncBase base;
    auto held = stmt->integer(0);
    if (!held) return fail(held.error());
    // SQLite columns count from 0 in the order of the SELECT, while bound parameters count from 1.
    // A NULL title means no text is returned, even if held is 0.
    if (*held == 0 && sqlite3_column_type(stmt->handle(), 1) != SQLITE_NULL) {
        NoteText text;
        auto title = stmt->text(1);
        if (!title) return fail(title.error());
        text.title = std::move(*title);
        auto body = stmt->text(2);
        if (!body) return fail(body.error());
        text.body = std::move(*body);
        auto folder = stmt->text(3);
        if (!folder) return fail(folder.error());
        text.folder = std::move(*folder);
        base.text = std::move(text);
        // A NULL here leaves modified at 0.
        if (sqlite3_column_type(stmt->handle(), 5) != SQLITE_NULL) {
            auto modified = stmt->integer(5);
            if (!modified) return fail(modified.error());
            base.modified = *modified;
        }
    }
    auto older = stmt->text_view(4);
    if (!older) return fail(older.error());
    base.older = split_digests(*older);
    return std::optional<SyncBase>(std::move(base));
}

Result<void> Store::put_sync_base(std::string_view note_id, const std::optional<SyncBase>& base)
{
    // A base with neither text nor digests is stored as no row at all, and its modified is dropped
    // with it.
    if (!base || (!base->text && base->older.empty())) {
        auto stmt = conn_->prepare("DELETE FROM sync_bases WHERE note_id=?1");
        if (!stmt) return fail(stmt.error());
        Result<void> done = stmt->bind(1, note_id);
        if (done) done = stmt->run();
        return done;
    }
    auto stmt = conn_->prepare(
        "INSERT INTO sync_bases(note_id,held,title,body,folder,older,modified) VALUES(?1,?2,?3,?4,?5,?6,?7) "
        "ON CONFLICT(note_id) DO UPDATE SET held=excluded.held, title=excluded.title, body=excluded.body, "
        "folder=excluded.folder, older=excluded.older, modified=excluded.modified");
    if (!stmt) return fail(stmt.error());
    // Each step runs only if the ones before it succeeded, so the first failure is what the caller
    // gets.
    Result<void> done = stmt->bind(1, note_id);
    if (done) done = stmt->bind(2, int64_t{base->text ? 0 : 1});
    if (base->text) {
        if (done) done = stmt->bind(3, base->text->title);
        if (done) done = stmt->bind(4, base->text->body);
        if (done) done = stmt->bind(5, base->text->folder);
    } else {
        // Bound as NULL so that the update also wipes a text kept in the row until now.
        if (done) done = stmt->bind_null(3);
        if (done) done = stmt->bind_null(4);
        if (done) done = stmt->bind_null(5);
    }
    if (done) done = stmt->bind(6, fmt::format("{}", fmt::join(base->older, " ")));
    if (done) done = base->text ? stmt->bind(7, base->modified) : stmt->bind_null(7);
    if (done) done = stmt->run();
    return done;
}

} // namespace tesmora::store
