// The screens of the content area. Each screen of the workspace, the photos, the timeline and the
// settings is created here and handed to install_screen; a view whose screen is not built yet shows
// the empty content frame.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/editor/editor_pane.h"
#include "ui/notes/note_list_column.h"
#include "ui/photos/photo_viewer.h"
#include "ui/photos/photos_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/tasks/tasks_screen.h"
#include "ui/timeline/timeline_screen.h"
#include "ui/trash/trash_screen.h"

namespace tesmora::ui::app {

void Tesmora::create_screens()
{
    install_screen(Panel::NoteList, new notes::NoteListColumn(*this));
    install_screen(Panel::Editor, new editor::EditorPane(*this));
    install_screen(Panel::Trash, new trash::TrashScreen(*this));
    install_screen(Panel::Tasks, new tasks::TasksScreen(*this));
    install_screen(Panel::Timeline, new timeline::TimelineScreen(*this));
    auto* photos = new photos::PhotosScreen(*this);
    connect(photos, &photos::PhotosScreen::photo_opened, this, [weak = WeakView(this)](const QString& id) {
        update_view(weak, [&id](Tesmora& v) { v.on_open_photo(id.toStdString()); });
    });
    install_screen(Panel::Photos, photos);
    install_screen(Panel::PhotoViewer, new photos::PhotoViewer(*this));
    install_screen(Panel::Settings, new settings::SettingsScreen(*this));
}

} // namespace tesmora::ui::app
