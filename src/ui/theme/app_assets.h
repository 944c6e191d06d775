#pragma once
// The asset source of the window: the application's own sparkle icon, built into the program, and
// the Lucide icons compiled in as Qt resources from icons/.

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::theme {

class AppAssets
{
public:
    // The path of the built-in sparkle icon.
    static constexpr std::string_view SPARKLE_PATH = "icons/tesmora-etincelles.svg";

    // The bytes of the asset at `path` ("icons/plus.svg"), or none when there is no such asset.
    static std::optional<QByteArray> load(std::string_view path);
    // The asset paths under `prefix` ("icons/"), in name order; the built-in icon is not listed.
    static std::vector<std::string> list(std::string_view prefix);
};

} // namespace tesmora::ui::theme
