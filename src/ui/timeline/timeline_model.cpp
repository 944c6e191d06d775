#include "ui/timeline/timeline_model.h"

#include "ui/app/tesmora.h"
#include "ui/kit/buttons.h"
#include "ui/notes/note_near.h"
#include "ui/theme/language.h"
#include "ui/timeline/card_values.h"
#include "ui/timeline/timeline_rows.h"

#include <string_view>
#include <unordered_map>

namespace tesmora::ui::timeline {

using lists::TimelineRow;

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
        // What a screen reader says for the card: its title; for a month's heading, the month.
        if (const auto* month = std::get_if<TimelineRow::Month>(&row->value))
            return QString::fromStdString(month_label(month->year, month->month));
        if (const records::ListedNote* note = note_row ? note_at(index.row()) : nullptr)
            return QString::fromStdString(card_title(*note));
        return {};
    default:
        return {};
    }
}

void TimelineModel::reset_rows(std::shared_ptr<const std::vector<TimelineRow>> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    hints_.clear();
    endResetModel();
}

const TimelineRow* TimelineModel::row_at(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->size()) return nullptr;
    return &(*rows_)[static_cast<std::size_t>(row)];
}

const records::ListedNote* TimelineModel::note_at(int row) const
{
    const TimelineRow* found = row_at(row);
    if (!found) return nullptr;
    const auto* note_row = std::get_if<TimelineRow::NoteRow>(&found->value);
    if (!note_row) return nullptr;
    const auto& notes = view_.lists().notes();
    // A reload may move or replace the notes, which the id check notices; every row's note is
    // looked for again only when this one is not close to where it stood.
    const std::size_t at = static_cast<std::size_t>(row);
    const bool found_afresh = hints_.size() != rows_->size();
    if (found_afresh) find_every_note();
    if (hints_[at] == not_listed) return nullptr;
    if (auto near = notes::note_position_near(notes, note_row->note_id, hints_[at])) {
        hints_[at] = static_cast<uint32_t>(*near);
        return &notes[*near];
    }
    if (found_afresh) return nullptr;
    find_every_note();
    if (hints_[at] == not_listed) return nullptr;
    return &notes[hints_[at]];
}

void TimelineModel::find_every_note() const
{
    // The ids are looked up through views of the notes' own: nothing of this outlives the call.
    const auto& notes = view_.lists().notes();
    std::unordered_map<std::string_view, uint32_t> positions;
    positions.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        positions.emplace(notes[i].id, static_cast<uint32_t>(i));
    hints_.assign(rows_->size(), not_listed);
    for (std::size_t row = 0; row < rows_->size(); ++row) {
        if (const auto* note_row = std::get_if<TimelineRow::NoteRow>(&(*rows_)[row].value)) {
            if (auto found = positions.find(note_row->note_id); found != positions.end())
                hints_[row] = found->second;
        }
    }
}

} // namespace tesmora::ui::timeline
