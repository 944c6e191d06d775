#include "ui/timeline/timeline_model.h"

#include "ui/app/tesmora.h"
#include "ui/kit/buttons.h"
#include "ui/notes/note_near.h"
#include "ui/theme/language.h"

namespace tesmora::ui::timeline {

using app::TimelineRow;

TimelineModel::TimelineModel(app::Tesmora& view, QObject* parent)
    : QAbstractListModel(parent), view_(view), rows_(std::make_shared<std::vector<TimelineRow>>())
{
}

int TimelineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_->size());
}

QVariant TimelineModel::data(const QModelIndex& index, int role) const
{
    const TimelineRow* row = row_at(index.row());
    if (!row) return {};
    const auto* note_row = std::get_if<TimelineRow::NoteRow>(&row->value);
    switch (role) {
    case NoteIdRole:
        return note_row ? QString::fromStdString(note_row->note_id) : QString();
    case ElementIdRole:
        return note_row ? kit::indexed_id("carte", uint64_t(index.row())) : QString();
    case Qt::AccessibleTextRole:
        // What a screen reader says for the card: its title.
        if (const records::Note* note = note_row ? note_at(index.row()) : nullptr)
            return QString::fromStdString(values_of(*note).title);
        return {};
    default:
        return {};
    }
}

void TimelineModel::reset_rows(std::shared_ptr<const std::vector<TimelineRow>> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

const TimelineRow* TimelineModel::row_at(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->size()) return nullptr;
    return &(*rows_)[static_cast<std::size_t>(row)];
}

const records::Note* TimelineModel::note_at(int row) const
{
    const TimelineRow* found = row_at(row);
    if (!found) return nullptr;
    const auto* note_row = std::get_if<TimelineRow::NoteRow>(&found->value);
    if (!note_row) return nullptr;
    const auto& notes = view_.notes;
    // The lookup by id is kept between rows; a reload may move or replace the notes, which the id
    // check below notices. A reload that moved a few notes shifted this one by a few places: it is
    // found close by, and every note is looked at again only when it is not.
    auto at = positions_.find(note_row->note_id);
    if (at != positions_.end()) {
        if (auto near = notes::note_position_near(notes, note_row->note_id, at->second)) {
            at->second = *near;
            return &notes[*near];
        }
    }
    positions_.clear();
    positions_.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        positions_.emplace(notes[i].id, i);
    at = positions_.find(note_row->note_id);
    if (at == positions_.end()) return nullptr;
    return &notes[at->second];
}

const CardValues& TimelineModel::values_of(const records::Note& note) const
{
    const bool english = theme::is_english();
    auto& cached = values_[note.id];
    if (cached.values.time.empty() || cached.modified != note.modified ||
        cached.body_size != note.body.size() || cached.english != english) {
        cached.values = card_values(note, false);
        cached.modified = note.modified;
        cached.body_size = note.body.size();
        cached.english = english;
    }
    return cached.values;
}

} // namespace tesmora::ui::timeline
