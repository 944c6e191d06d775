/*
 * Maps a View to its trace name and exposes a ListFilter's alternatives as pointers, null when
 * another one is held.
 */
#include "ui/lists/view_state.h"

namespace tesmora::ui::lists {

std::string_view view_name(View view)
{
    switch (view) {
    case View::Timeline:
        return "Timeline";
    case View::Notes:
        return "Notes";
    case View::Tasks:
        return "Tasks";
    case View::Photos:
        return "Photos";
    case View::Trash:
        return "Trash";
    case View::Settings:
        return "Settings";
    }
    return "Timeline";
}

const std::string* ListFilter::hashtag() const
{
    // The pointer leads into the variant itself, so assigning a new filter value invalidates it.
    const auto* h = std::get_if<Hashtag>(&value);
    return h ? &h->tag : nullptr;
}

const std::string* ListFilter::folder() const
{
    const auto* f = std::get_if<Folder>(&value);
    return f ? &f->path : nullptr;
}

} // namespace tesmora::ui::lists
