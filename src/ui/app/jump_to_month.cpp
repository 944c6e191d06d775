// The month chips' jump: the timeline list puts the chosen month's heading at its top.
#include "ui/app/tesmora.h"

#include "ui/timeline/timeline_screen.h"

namespace tesmora::ui::app {

void Tesmora::on_jump_to_month(std::size_t row)
{
    if (auto* timeline = dynamic_cast<timeline::TimelineScreen*>(screen(Panel::Timeline))) {
        timeline->scroll_to_row(static_cast<int>(row));
    }
}

} // namespace tesmora::ui::app
