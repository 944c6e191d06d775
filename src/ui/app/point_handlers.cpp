// The handlers of remembered points: the AI panel's marks and its open and close, read through the
// marks stored in the store on every call.
#include "ui/app/tesmora.h"

#include "remember/ai_panel.h"
#include "remember/point_marks.h"

#include <QApplication>
#include <QWidget>

namespace tesmora::ui::app {

std::vector<records::Point> Tesmora::visible_points(const std::string& note_id) const
{
    return remember::panel_points(store, lists_.ai_points_by_note(), note_id, records::now_millis());
}

void Tesmora::mark_point(const std::string& key, std::optional<std::string_view> state)
{
    // A failed write leaves the old mark in the store, and every reader reads the marks from there,
    // so the point is never shown with a mark it does not have.
    (void)remember::mark_point(store, key, state, records::now_millis());
    lists_.note_marks_written();
    notify();
}

void Tesmora::on_mark_point_done(const std::string& key)
{
    mark_point(key, remember::mark_done);
}

void Tesmora::on_snooze_point(const std::string& key)
{
    mark_point(key, remember::mark_snooze);
}

void Tesmora::on_close_ai_panel()
{
    ai.ai_panel_open = false;
    notify();
}

void Tesmora::on_toggle_ai_panel(const std::string& signature)
{
    // Typing no longer goes into the title or the body while the panel is in front.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    remember::toggle_ai_panel(ai.ai_panel_open, ai.ai_seen_hints, signature);
    notify();
}

} // namespace tesmora::ui::app
