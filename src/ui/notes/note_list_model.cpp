#include "ui/notes/note_list_model.h"

#include "analysis/tasks.h"
#include "ui/app/tesmora.h"
#include "ui/kit/buttons.h"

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
        if (const store::Note* note = note_at(index.row())) return QString::fromStdString(note->title);
        return {};
    default:
        return {};
    }
}

void NoteListModel::reset_rows(std::shared_ptr<const std::vector<std::string>> ids,
                               std::vector<std::size_t> positions)
{
    beginResetModel();
    ids_ = std::move(ids);
    positions_ = std::move(positions);
    meta_.clear();
    for (int row = 0; row < rowCount(); ++row) {
        const store::Note* note = note_at(row);
        meta_.push_back(note && has_meta(*note));
    }
    endResetModel();
}

bool NoteListModel::update_positions(std::vector<std::size_t> positions)
{
    positions_ = std::move(positions);
    bool heights_changed = false;
    for (int row = 0; row < rowCount(); ++row) {
        const store::Note* note = note_at(row);
        const bool meta = note && has_meta(*note);
        if (static_cast<std::size_t>(row) < meta_.size() && meta_[static_cast<std::size_t>(row)] != meta) {
            meta_[static_cast<std::size_t>(row)] = meta;
            heights_changed = true;
        }
    }
    return heights_changed;
}

const store::Note* NoteListModel::note_at(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= ids_->size()) return nullptr;
    const std::string& id = (*ids_)[static_cast<std::size_t>(row)];
    const auto& notes = view_.notes;
    if (static_cast<std::size_t>(row) < positions_.size()) {
        const std::size_t at = positions_[static_cast<std::size_t>(row)];
        if (at < notes.size() && notes[at].id == id) return &notes[at];
    }
    // The notes list changed since the rows were made: look the note up.
    for (const auto& note : notes) {
        if (note.id == id) return &note;
    }
    return nullptr;
}

bool NoteListModel::row_has_meta(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < meta_.size() && meta_[static_cast<std::size_t>(row)];
}

bool NoteListModel::is_last(int row) const
{
    return static_cast<std::size_t>(row) + 1 == ids_->size();
}

bool NoteListModel::has_meta(const store::Note& note) const
{
    if (!note.folder.empty()) return true;
    // The lists counted the note's task lines when they took it in; a note they do not hold is read.
    if (auto tasks = view_.listed_task_count(note.id)) return *tasks > 0;
    MetaEntry& entry = tasks_cache_[note.id];
    if (entry.modified != note.modified || entry.body_size != note.body.size() || entry.modified == 0) {
        entry.modified = note.modified;
        entry.body_size = note.body.size();
        // Every task line holds "[": most bodies are passed over without parsing their lines.
        entry.tasks = note.body.find('[') != std::string::npos && !analysis::task_lines(note.body).empty();
    }
    return entry.tasks;
}

} // namespace tesmora::ui::notes
