#pragma once
// What the window shows: the screen, its filters, the selected photo and drawing, the pending
// confirmations and the layout. Handlers change it; the render and the screens read it.

#include "ui/lists/view_state.h"

#include <QPointer>

#include <optional>
#include <string>

namespace tesmora::ui::scribble {
class Scribble;
} // namespace tesmora::ui::scribble

namespace tesmora::ui::app {

struct ScreenState
{
    lists::View view = lists::View::Timeline;
    lists::ListFilter list_filter;
    lists::TasksFilter tasks_filter = lists::TasksFilter::ToDo;
    // The photo the viewer shows.
    std::optional<std::string> open_photo_id;
    // The trashed note whose removal for good waits for the user's answer.
    std::optional<std::string> pending_purge_id;
    // The picture just pasted into the open note, which its banner offers to draw on.
    std::optional<std::string> pasted_image_id;
    // The digest of the secret shown in clear while the pointer is over it.
    std::optional<std::string> revealed_secret;
    // The drawing view while it is open; it covers the whole window.
    QPointer<scribble::Scribble> scribble;
    // The narrow layout (header bar and drawer) and its drawer.
    bool narrow = false;
    bool drawer_open = false;
    // The notes screen shows the deadlines tab.
    bool due_tab = false;
    bool confirm_trash_note = false;
    bool confirm_empty_trash = false;
    // A pairing request is under way (it may wait a minute for a silent server): its button says
    // so and takes no second press until the answer came.
    bool pairing = false;
};

} // namespace tesmora::ui::app
