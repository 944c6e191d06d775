#include "ui/notes/note_list_model.h"

#include "records/clock.h"
#include "ui/app/tesmora.h"
#include "ui/kit/accessible.h"
#include "ui/kit/buttons.h"
#include "ui/notes/note_near.h"
#include "ui/notes/row_texts.h"

#include <algorithm>

namespace tesmora::ui::notes {

NoteListModel::NoteListModel(const app::Tesmora& view, QObject* parent)
    : QAbstractListModel(parent), view_(view), ids_(std::make_shared<std::vector<std::string>>())
{
}

int NoteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ids_->size());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const std::string& id = (*ids_)[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NoteIdRole:
        return QString::fromStdString(id);
    case ElementIdRole:
        return kit::indexed_id("note", static_cast<uint64_t>(index.row()));
    case Qt::DisplayRole:
        if (const records::ListedNote* note = note_at(index.row()))
            return QString::fromStdString(note->title);
        return {};
    case Qt::AccessibleTextRole:
    case Qt::AccessibleDescriptionRole:
        // What a screen reader says for the row: what the row shows, the preview as its description.
        if (const records::ListedNote* note = note_at(index.row())) {
            const NoteRowValues row =
                note_row_values(*note, view_.lists().preview_of(*note), false, records::now_millis());
            return QString::fromStdString(role == Qt::AccessibleTextRole ? spoken_row(row) : row.preview);
        }
        return {};
    case kit::ROW_SELECTED_ROLE:
        // The open note's row.
        return view_.editing.open_note_id && *view_.editing.open_note_id == id;
    default:
        return {};
    }
}

namespace {

// Rows that differ in up to this many places go and come one by one; more are made again.
constexpr std::size_t moved_one_by_one = 64;

// Whether an id is among the changed ones. A few ids are compared one by one: hashing the id of
// every row of a long list costs more than the compares.
class ChangedIds
{
public:
    explicit ChangedIds(const std::unordered_set<std::string>* ids) : ids_(ids)
    {
        if (ids && ids->size() <= few) {
            for (const auto& id : *ids)
                few_.push_back(&id);
        }
    }
    bool known() const { return ids_ != nullptr; }
    bool contains(const std::string& id) const
    {
        if (!ids_) return true;
        if (ids_->size() > few) return ids_->contains(id);
        return std::any_of(few_.begin(), few_.end(),
                           [&](const std::string* wanted) { return *wanted == id; });
    }

private:
    static constexpr std::size_t few = 8;
    const std::unordered_set<std::string>* ids_;
    std::vector<const std::string*> few_;
};

} // namespace

NoteListModel::RowsChange NoteListModel::show_rows(std::vector<std::size_t> positions,
                                                   const std::unordered_set<std::string>* changed)
{
    const auto& notes = view_.lists().notes();
    const std::vector<std::string>& old = *ids_;
    const ChangedIds listed(changed);
    // The rows and the visible notes side by side: a row whose note is the next visible one stays
    // (its note may have been rewritten in place); otherwise the row went or the note came, which
    // only a changed note may do.
    std::vector<std::size_t> gone, came, rewritten;
    std::size_t i = 0, j = 0;
    bool again = false;
    while (i < old.size() || j < positions.size()) {
        const std::string* next = j < positions.size() ? &notes[positions[j]].id : nullptr;
        if (i < old.size() && next && old[i] == *next) {
            if (listed.contains(old[i])) rewritten.push_back(j);
            ++i;
            ++j;
        } else if (listed.known() && i < old.size() && listed.contains(old[i])) {
            gone.push_back(i++);
        } else if (listed.known() && next && listed.contains(*next)) {
            came.push_back(j++);
        } else {
            again = true;
        }
        if (again || gone.size() + came.size() > moved_one_by_one) {
            NoteRows rows;
            rows.add(notes, positions);
            reset_rows(std::move(rows));
            return {true, false};
        }
    }

    RowsChange change{!gone.empty() || !came.empty(), false};
    for (auto row = gone.rbegin(); row != gone.rend(); ++row) {
        const int at = static_cast<int>(*row);
        beginRemoveRows({}, at, at);
        ids_->erase(ids_->begin() + static_cast<std::ptrdiff_t>(*row));
        meta_.erase(meta_.begin() + static_cast<std::ptrdiff_t>(*row));
        endRemoveRows();
    }
    positions_ = std::move(positions);
    for (std::size_t row : came) {
        const int at = static_cast<int>(row);
        beginInsertRows({}, at, at);
        ids_->insert(ids_->begin() + static_cast<std::ptrdiff_t>(row), notes[positions_[row]].id);
        meta_.insert(meta_.begin() + static_cast<std::ptrdiff_t>(row), note_has_meta(row));
        endInsertRows();
    }
    for (std::size_t row : rewritten) {
        const bool meta = note_has_meta(row);
        if (meta_[row] != meta) {
            meta_[row] = meta;
            change.heights = true;
        }
    }
    if (!rewritten.empty()) {
        // One notice over the rows between the first and the last rewritten: their texts changed.
        Q_EMIT dataChanged(index(static_cast<int>(rewritten.front())),
                           index(static_cast<int>(rewritten.back())));
    }
    return change;
}

NoteListModel::RowsChange NoteListModel::show_rows(NoteRows rows)
{
    if (*rows.ids == *ids_) {
        // The same notes in the same order: the rows stay, though their notes may have been rewritten.
        RowsChange change{false, rows.meta != meta_};
        positions_ = std::move(rows.positions);
        meta_ = std::move(rows.meta);
        if (!ids_->empty()) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
        return change;
    }
    reset_rows(std::move(rows));
    return {true, false};
}

void NoteListModel::reset_rows(NoteRows rows)
{
    beginResetModel();
    // A new list in place of the one shown: whoever still holds that one keeps it as it was.
    ids_ = std::move(rows.ids);
    positions_ = std::move(rows.positions);
    meta_ = std::move(rows.meta);
    endResetModel();
}

bool NoteListModel::note_has_meta(std::size_t row) const
{
    const records::ListedNote* note = note_at(static_cast<int>(row));
    return note && shows_meta(*note);
}

const records::ListedNote* NoteListModel::note_at(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= ids_->size()) return nullptr;
    const auto at = static_cast<std::size_t>(row);
    const std::string& id = (*ids_)[at];
    const auto& notes = view_.lists().notes();
    // Where the note stood when the rows were last brought up to date; a reload since may have
    // shifted it by a few places.
    const std::size_t hint = at < positions_.size() ? positions_[at] : at;
    std::optional<std::size_t> found = note_position_near(notes, id, hint);
    if (!found) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (notes[i].id == id) {
                found = i;
                break;
            }
        }
    }
    if (!found) return nullptr;
    if (at < positions_.size()) positions_[at] = *found;
    return &notes[*found];
}

bool NoteListModel::row_has_meta(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < meta_.size() && meta_[static_cast<std::size_t>(row)];
}

bool NoteListModel::is_last(int row) const
{
    return static_cast<std::size_t>(row) + 1 == ids_->size();
}

} // namespace tesmora::ui::notes
