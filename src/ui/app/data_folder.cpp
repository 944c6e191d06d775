// The data folder under the running window: the folder and its database as they were when the
// store was opened, by device and inode. The tick compares them: a folder deleted or replaced (a
// new `tesmora mcp` makes an empty store at the same path) leaves the window writing into files
// that nobody else sees, so from then on the window says so and its saves fail with that reason,
// while the open note's text stays on screen.
#include "ui/app/tesmora.h"

#include "ui/theme/language.h"

#include <fmt/format.h>

#include <sys/stat.h>

namespace tesmora::ui::app {

std::optional<std::array<uint64_t, 4>> data_folder_identity(const std::filesystem::path& dir)
{
    struct stat folder
    {
    }, database{};
    if (::stat(dir.c_str(), &folder) != 0) return std::nullopt;
    if (::stat((dir / "tesmora.db").c_str(), &database) != 0) return std::nullopt;
    return std::array<uint64_t, 4>{uint64_t(folder.st_dev), uint64_t(folder.st_ino),
                                   uint64_t(database.st_dev), uint64_t(database.st_ino)};
}

void Tesmora::check_data_folder()
{
    if (!health.data_folder_gone) {
        if (!health.data_folder_opened) return;
        const auto now = data_folder_identity(store.dir());
        if (now && *now == *health.data_folder_opened) return;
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
