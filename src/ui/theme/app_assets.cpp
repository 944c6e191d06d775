/*
 * Serves assets by path from two sources: one icon held in this program's own data and the Qt
 * resource tree. `load()` tries the built-in path first, while `list()` walks the resources only.
 */
#include "ui/theme/app_assets.h"

#include <QDirIterator>
#include <QFile>

#include <algorithm>

namespace tesmora::ui::theme {

namespace {

// Three four-pointed stars filled with the current colour.
constexpr char sparkle_svg[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" "
    "fill=\"currentColor\"><path d=\"M11,2C11.6,7.6 13.4,9.4 19,10C13.4,10.6 11.6,12.4 11,18C10.4,12.4 "
    "8.6,10.6 3,10C8.6,9.4 10.4,7.6 11,2Z M19,14C19.3,16 20,16.7 22,17C20,17.3 19.3,18 19,20C18.7,18 "
    "18,17.3 16,17C18,16.7 18.7,16 19,14Z M5,17C5.2,18.3 5.7,18.8 7,19C5.7,19.2 5.2,19.7 5,21C4.8,19.7 "
    "4.3,19.2 3,19C4.3,18.8 4.8,18.3 5,17Z\"/></svg>\n";

QString resource_path(std::string_view path)
{
    // The size is passed along because a string view need not end in a null character.
    return QStringLiteral(":/") + QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

} // namespace

std::optional<QByteArray> AppAssets::load(std::string_view path)
{
    // The array lives as long as the program, so the bytes can be shared without a copy; the -1
    // leaves out the closing null character.
    if (path == SPARKLE_PATH) return QByteArray::fromRawData(sparkle_svg, sizeof(sparkle_svg) - 1);
    // Resource paths never climb out of the resource tree, so a path with ".." simply finds nothing.
    QFile file(resource_path(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

std::vector<std::string> AppAssets::list(std::string_view prefix)
{
    std::vector<std::string> out;
    QDirIterator it(resource_path(prefix), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString found = it.next();
        // ":/icons/plus.svg" becomes "icons/plus.svg", the form `load()` takes.
        out.push_back(found.mid(2).toStdString()); // without ":/"
    }
    // The directory iterator promises no order of its own.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace tesmora::ui::theme
