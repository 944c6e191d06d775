#pragma once
// What the list screens keep between renders: the rows they show, where their virtual lists stand,
// and the places of the widgets the layout measured.

#include "ui/lists/view_state.h"

#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::ui::app {

struct ListViews
{
    // The rows the notes list and the timeline show, and where they stand, are their screens' own
    // (NoteListColumn::shown_ids, TimelineScreen::rows).
    // The timeline's rows worked out away from the UI thread for the lists of one generation: the
    // first render of that generation takes them instead of building them.
    struct PreparedTimeline
    {
        uint64_t generation = 0;
        uint64_t hash = 0;
        std::shared_ptr<std::vector<lists::TimelineRow>> rows;
        // Where the notes of the Note rows, in row order, stand among the lists' notes.
        std::vector<std::size_t> positions;
    };
    std::optional<PreparedTimeline> prepared_timeline;
    // Measured by the layout: the root view's size, the notes list's rows, the editor box.
    std::shared_ptr<std::optional<QRectF>> root_size_cell = std::make_shared<std::optional<QRectF>>();
    std::shared_ptr<std::vector<lists::RowBounds>> row_bounds_cell =
        std::make_shared<std::vector<lists::RowBounds>>();
    std::shared_ptr<std::optional<QRectF>> editor_bounds_cell = std::make_shared<std::optional<QRectF>>();
};

} // namespace tesmora::ui::app
