#pragma once
// The rows of the timeline list: the shared row list of the root view and, for the note rows, the
// note found by id, looked for first where the row's note last stood (at first, where it stood
// among the notes the rows were built from).

#include "records/listed_note.h"
#include "ui/kit/scrolling.h"
#include "ui/lists/view_state.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::timeline {

class TimelineModel : public QAbstractListModel
{
public:
    // ElementIdRole: "carte-{row}" for a card, empty for a month heading.
    enum Role { NoteIdRole = Qt::UserRole + 1, ElementIdRole = kit::ELEMENT_ID_ROLE };

    TimelineModel(app::Tesmora& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // `positions`: where the notes of the Note rows, in row order, stand among the listed notes the
    // rows were built from.
    void reset_rows(std::shared_ptr<const std::vector<lists::TimelineRow>> rows,
                    std::span<const std::size_t> positions);
    // While its screen is hidden the list may hold no rows, so that it lays none out: the rows are
    // kept aside, with where their notes stood, and come back as they were.
    void hold_rows_back();
    void take_rows_back();
    bool rows_held_back() const { return held_back_ != nullptr; }
    const lists::TimelineRow* row_at(int row) const;
    // The note of a Note row, null when the row is a month or its note is gone.
    const records::ListedNote* note_at(int row) const;

private:
    // Where the row's note stands among the listed notes now, looked for through all of them.
    void find_note(std::size_t row, std::string_view id) const;

    app::Tesmora& view_;
    std::shared_ptr<const std::vector<lists::TimelineRow>> rows_;
    // For each row, where its note stood when last found (not_listed: a Month row, or a note not
    // among the notes when it was looked for): a reload that moved a few notes shifted it by a few
    // places, and it is found close by; only a note that moved further is looked for through all
    // the notes. Until the rows are reset, a note not listed is not looked for again.
    static constexpr uint32_t not_listed = UINT32_MAX;
    mutable std::vector<uint32_t> hints_;
    std::shared_ptr<const std::vector<lists::TimelineRow>> held_back_;
    std::vector<uint32_t> held_back_hints_;
};

} // namespace tesmora::ui::timeline
