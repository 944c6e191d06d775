#pragma once
// The rows of the timeline list: the shared row list of the root view and, for the note rows, the
// note found by id, looked for first where the row's note last stood.

#include "records/listed_note.h"
#include "ui/kit/scrolling.h"
#include "ui/lists/view_state.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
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

    void reset_rows(std::shared_ptr<const std::vector<lists::TimelineRow>> rows);
    const lists::TimelineRow* row_at(int row) const;
    // The note of a Note row, null when the row is a month or its note is gone.
    const records::ListedNote* note_at(int row) const;

private:
    // Where every row's note stands among the listed notes, looked for once.
    void find_every_note() const;

    app::Tesmora& view_;
    std::shared_ptr<const std::vector<lists::TimelineRow>> rows_;
    // For each row, where its note stood when last found (not_listed: not among the notes when
    // they were looked for): a reload that moved a few notes shifted it by a few places, and it is
    // found close by. Until the rows are reset, a note not listed is not looked for again.
    static constexpr uint32_t not_listed = UINT32_MAX;
    mutable std::vector<uint32_t> hints_;
};

} // namespace tesmora::ui::timeline
