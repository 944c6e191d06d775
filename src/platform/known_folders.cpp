#include "platform/known_folders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace tesmora::platform {
namespace {

// An environment variable that names an absolute path; a relative value is ignored as the XDG
// rules ask, since it would depend on the working directory.
std::optional<std::filesystem::path> absolute_env_path(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> password_entry_home()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path path(found->pw_dir);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

} // namespace

std::optional<std::filesystem::path> home_dir()
{
    if (auto home = absolute_env_path("HOME")) return home;
    return password_entry_home();
}

std::optional<std::filesystem::path> config_dir()
{
    if (auto config = absolute_env_path("XDG_CONFIG_HOME")) return config;
    auto home = home_dir();
    if (!home) return std::nullopt;
    return *home / ".config";
}

} // namespace tesmora::platform
