#include "ui/timeline/timeline_model.h"

#include "ui/app/tesmora.h"
#include "ui/kit/buttons.h"
#include "ui/notes/note_near.h"
#include "ui/theme/language.h"
#include "ui/timeline/card_values.h"
#include "ui/timeline/timeline_rows.h"

#include <algorithm>
#include <string_view>
#include <utility>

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

void TimelineModel::reset_rows(std::shared_ptr<const std::vector<TimelineRow>> rows,
                               std::span<const std::size_t> positions)
{
    beginResetModel();
    rows_ = std::move(rows);
    hints_.assign(rows_->size(), not_listed);
    std::size_t next = 0;
    for (std::size_t row = 0; row < rows_->size() && next < positions.size(); ++row) {
        if (std::holds_alternative<TimelineRow::NoteRow>((*rows_)[row].value))
            hints_[row] = static_cast<uint32_t>(positions[next++]);
    }
    held_back_.reset();
    held_back_hints_.clear();
    endResetModel();
}

void TimelineModel::hold_rows_back()
{
    if (held_back_) return;
    beginResetModel();
    held_back_ = std::exchange(rows_, std::make_shared<std::vector<TimelineRow>>());
    held_back_hints_ = std::exchange(hints_, {});
    endResetModel();
}

void TimelineModel::take_rows_back()
{
    if (!held_back_) return;
    beginResetModel();
    rows_ = std::exchange(held_back_, nullptr);
    hints_ = std::exchange(held_back_hints_, {});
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
    // A reload may move or replace the notes, which the id check notices.
    const std::size_t at = static_cast<std::size_t>(row);
    if (hints_[at] == not_listed) return nullptr;
    auto near = notes::note_position_near(notes, note_row->note_id, hints_[at]);
    if (!near) {
        find_note(at, note_row->note_id);
        if (hints_[at] == not_listed) return nullptr;
        near = hints_[at];
    }
    hints_[at] = static_cast<uint32_t>(*near);
    return &notes[*near];
}

void TimelineModel::find_note(std::size_t row, std::string_view id) const
{
    // The rows are built again at the first render after the notes' order or times changed: till
    // then only a note whose place in the list's own order changed (pinned or unpinned), or one
    // gone or moved by a reload not rendered yet, is this far from where it stood; it alone is
    // looked for, once.
    const auto& notes = view_.lists().notes();
    const auto found = std::find_if(notes.begin(), notes.end(),
                                    [id](const records::ListedNote& note) { return note.id == id; });
    hints_[row] = found == notes.end() ? not_listed : static_cast<uint32_t>(found - notes.begin());
}

} // namespace tesmora::ui::timeline
