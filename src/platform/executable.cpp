/*
 * Finds the running program through Linux's /proc/self/exe link and gives its path either as it is
 * or as text, with failures returned as errors, not thrown.
 */
#include "platform/executable.h"

#include "platform/utf8_text.h"

#include <system_error>

namespace tesmora::platform {

Result<std::filesystem::path> current_exe_path()
{
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("chemin de l'exécutable inconnu / unknown executable path: " + ec.message());
    return path;
}

Result<std::string> current_exe_text()
{
    auto path = current_exe_path();
    if (!path) return std::unexpected(path.error());
    return utf8_lossy(path->native());
}

} // namespace tesmora::platform
