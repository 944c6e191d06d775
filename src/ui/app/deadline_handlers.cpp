// The deadlines tab's two row handlers: the checkbox ticks the task line or marks the point, the
// row opens its note and keeps the tab shown.
#include "ui/app/tesmora.h"

#include "remember/deadlines.h"
#include "remember/point_marks.h"

#include <variant>

namespace tesmora::ui::app {

void Tesmora::on_check_due_item(const remember::DeadlineItem& item)
{
    if (const auto* task = std::get_if<remember::DeadlineOrigin::TaskLine>(&item.origin.form)) {
        on_toggle_task(item.note_id, task->line);
        return;
    }
    const auto& point = std::get<remember::DeadlineOrigin::AiPoint>(item.origin.form);
    // A done point goes back to an ordinary unmarked one, whichever screen marked it.
    mark_point(point.key, item.done ? std::nullopt : std::optional<std::string_view>(remember::mark_done));
}

void Tesmora::on_open_due_item(const std::string& note_id)
{
    shown.due_tab = true;
    open_note(note_id);
    shown.view = lists::View::Notes;
    notify();
}

} // namespace tesmora::ui::app
