/*
 * Picks the starting folders of the file prompts from Qt's standard locations and builds a dated
 * archive name. An empty path means that no existing folder was found.
 */
#include "ui/settings/export_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fmt/format.h>

namespace tesmora::ui::settings {

namespace {

std::filesystem::path existing_folder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
    return std::filesystem::path(folder.toStdString());
}

} // namespace

std::filesystem::path export_start_folder()
{
    // Qt names a Downloads folder even when the user has none; only one that exists is offered.
    if (auto downloads = existing_folder(QStandardPaths::DownloadLocation); !downloads.empty())
        return downloads;
    return existing_folder(QStandardPaths::HomeLocation);
}

std::filesystem::path import_start_folder()
{
    return existing_folder(QStandardPaths::HomeLocation);
}

std::string suggested_export_name(std::time_t when)
{
    std::tm local{};
    // Fills the caller's own struct, unlike std::localtime, which shares a static one.
    localtime_r(&when, &local);
    // A date with a four-digit year takes 10 characters plus the terminating null.
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &local);
    return fmt::format("tesmora-{}.zip", date);
}

} // namespace tesmora::ui::settings
