#pragma once
// The column of month chips at the right of the timeline (wide layout): a year heading before the
// first month of each year, and per month a chip with its short name and a bar as long as the
// month has notes. A click on a chip jumps the list to that month.

#include "ui/lists/view_state.h"

#include <QScrollArea>

#include <memory>
#include <vector>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::timeline {

class MonthColumn : public QScrollArea
{
public:
    MonthColumn(app::Tesmora& view, QWidget* parent = nullptr);

    // Builds the chips again from the rows, in the current language.
    void rebuild(const std::vector<lists::TimelineRow>& rows);

    // The width of a month's bar: 4 px per note, at most 48.
    static int bar_width(std::size_t notes);

private:
    app::Tesmora& view_;
    QWidget* content_ = nullptr;
};

} // namespace tesmora::ui::timeline
