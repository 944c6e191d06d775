#pragma once
// The rows of the timeline list: the shared row list of the root view and, for the note rows, the
// note found by id and what its card shows, worked out once per note version.

#include "ui/kit/scrolling.h"
#include "ui/lists/view_state.h"
#include "ui/timeline/card_values.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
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

    void reset_rows(std::shared_ptr<const std::vector<app::TimelineRow>> rows);
    const app::TimelineRow* row_at(int row) const;
    // The note of a Note row, null when the row is a month or its note is gone.
    const records::Note* note_at(int row) const;
    // The card values of the note, computed again only when the note or the language changed. They
    // are kept for every note the list laid out, without the preview's lines: those of the cards
    // drawn are worked out as they are drawn.
    const CardValues& values_of(const records::Note& note) const;

private:
    struct CachedValues
    {
        int64_t modified = 0;
        std::size_t body_size = 0;
        bool english = false;
        CardValues values;
    };

    app::Tesmora& view_;
    std::shared_ptr<const std::vector<app::TimelineRow>> rows_;
    mutable std::unordered_map<std::string, std::size_t> positions_;
    mutable std::unordered_map<std::string, CachedValues> values_;
};

} // namespace tesmora::ui::timeline
