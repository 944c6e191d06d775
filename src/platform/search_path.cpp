/*
 * Looks a program up by name in the folders of PATH, as a shell would, but passing over relative
 * entries. find_program reads the variable afresh at each call, and the first folder with a match
 * wins.
 */
#include "platform/search_path.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace tesmora::platform {

std::vector<std::filesystem::path> split_path_var(std::string_view value)
{
    std::vector<std::filesystem::path> dirs;
    if (value.empty()) return dirs;
    std::size_t start = 0;
    while (true) {
        std::size_t colon = value.find(':', start);
        // "/bin::/usr/bin" gives "/bin", "" and "/usr/bin". For the last entry colon is npos, and
        // substr stops at the end of the text.
        dirs.emplace_back(value.substr(start, colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return dirs;
}

std::vector<std::filesystem::path> path_var_dirs()
{
    const char* value = std::getenv("PATH");
    if (value == nullptr) return {};
    return split_path_var(value);
}

bool is_executable_file(const std::filesystem::path& path)
{
    std::error_code ec;
    // Folders can carry the execute permission too, so access alone would accept them.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    return access(path.c_str(), X_OK) == 0;
}

std::optional<std::filesystem::path> find_program_in(const std::vector<std::filesystem::path>& dirs,
                                                     std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    for (const auto& dir : dirs) {
        // An empty or relative entry would make the result depend on the working directory.
        if (!dir.is_absolute()) continue;
        auto candidate = dir / name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_program(std::string_view name)
{
    return find_program_in(path_var_dirs(), name);
}

} // namespace tesmora::platform
