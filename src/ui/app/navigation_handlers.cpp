// Switching screens, filters and the narrow layout's drawer. Leaving the notes for another screen
// saves the open note first; switching within the notes does not.
#include "ui/app/tesmora.h"

namespace tesmora::ui::app {

using lists::ListFilter;
using lists::View;

void Tesmora::on_show_timeline()
{
    save_open_note();
    shown.view = View::Timeline;
    notify();
}

void Tesmora::show_note_list(ListFilter filter)
{
    // The narrow layout shows the list or the open note: asking for a list shows the list (the
    // note stays open for the next time it is chosen).
    if (shown.narrow && editing.editor_shown) {
        save_open_note();
        editing.editor_shown = false;
    }
    shown.view = View::Notes;
    shown.list_filter = std::move(filter);
    notify();
}

void Tesmora::on_show_all_notes()
{
    show_note_list(ListFilter{});
}

void Tesmora::on_show_tasks()
{
    save_open_note();
    shown.view = View::Tasks;
    notify();
}

void Tesmora::on_show_photos()
{
    save_open_note();
    shown.view = View::Photos;
    notify();
}

void Tesmora::on_filter_folder(const std::string& path)
{
    show_note_list(ListFilter{ListFilter::Folder{path}});
}

void Tesmora::on_filter_hashtag(const std::string& tag)
{
    show_note_list(ListFilter{ListFilter::Hashtag{tag}});
}

void Tesmora::on_show_trash()
{
    save_open_note();
    shown.confirm_empty_trash = false;
    shown.pending_purge_id.reset();
    shown.view = View::Trash;
    notify();
}

void Tesmora::on_show_settings()
{
    save_open_note();
    refresh_claude_link_status();
    shown.view = View::Settings;
    notify();
}

void Tesmora::on_toggle_drawer()
{
    shown.drawer_open = !shown.drawer_open;
    notify();
}

void Tesmora::on_close_drawer()
{
    shown.drawer_open = false;
    notify();
}

void Tesmora::on_back_to_list()
{
    save_open_note();
    editing.editor_shown = false;
    notify();
}

} // namespace tesmora::ui::app
