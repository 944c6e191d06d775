#pragma once
// The user's folders that other programs keep their files in. Each is read from the environment at
// every call, so that a test (or a user) pointing HOME or XDG_CONFIG_HOME elsewhere is followed.

#include <filesystem>
#include <optional>

namespace tesmora::platform {

// The home folder: HOME when it is an absolute path, else the password database's entry of the
// current user; none when neither gives one.
std::optional<std::filesystem::path> home_dir();

// The per-user configuration folder: XDG_CONFIG_HOME when it is an absolute path, else ".config" in
// the home folder; none without a home folder.
std::optional<std::filesystem::path> config_dir();

} // namespace tesmora::platform
