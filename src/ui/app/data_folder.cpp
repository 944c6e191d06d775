// The data folder under the running window: the folder and its database as they were when the
// store was opened, by device and inode. The tick compares them: a folder deleted or replaced (a
// new `tesmora mcp` makes an empty store at the same path) leaves the window writing into files
// that nobody else sees, so from then on the window says so and its saves fail with that reason,
// while the open note's text stays on screen.
#include "ui/app/tesmora.h"

#include "store/database_files.h"
#include "ui/jobs/note_writer.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::app {

void Tesmora::check_data_folder()
{
    if (!health.data_folder_gone) {
        if (!health.data_folder_opened) return;
        const auto now = store::data_folder_identity(store.dir());
        if (now && *now == *health.data_folder_opened) return;
        // What the window's connections still write goes into files nobody reads; their log must
        // not become the log of the database now at the path. Emptying it is all that can be
        // done, whether or not it succeeds.
        (void)store.empty_log_left_behind();
        if (note_writer_) note_writer_->empty_log_left_behind();
        const std::string dir = store.dir().string();
        health.data_folder_gone = theme::tr_owned(
            fmt::format(
                "le dossier des données {} a disparu ou a été remplacé depuis l'ouverture ; rien ne s'y "
                "enregistre plus (copie le texte de la note avant de fermer Tesmora)",
                dir),
            fmt::format(
                "the data folder {} was deleted or replaced since Tesmora opened it; nothing is saved "
                "any more (copy the note's text before closing Tesmora)",
                dir));
    }
    // Said for as long as the window runs, unless another message stands.
    if (!message.toast) show_toast(*health.data_folder_gone);
}

} // namespace tesmora::ui::app
