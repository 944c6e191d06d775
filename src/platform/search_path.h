#pragma once
// Finding a program the way a shell would, without a shell: only in the directories of PATH that are
// absolute, so that the working directory (an empty or relative entry) never supplies a program.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tesmora::platform {

// A PATH value split into its directories in order, by the rule of this system: entries are
// separated by ":"; an empty entry (between two separators, or at either end) gives an empty path.
// An empty value gives no entry.
std::vector<std::filesystem::path> split_path_var(std::string_view value);

// The directories of the PATH environment variable; none when it is not set.
std::vector<std::filesystem::path> path_var_dirs();

// True when the path names a regular file (after following links) that this user may execute.
bool is_executable_file(const std::filesystem::path& path);

// The first "{dir}/{name}" that is an executable file, over the absolute directories among `dirs`,
// in order. `name` must be a bare file name.
std::optional<std::filesystem::path> find_program_in(const std::vector<std::filesystem::path>& dirs,
                                                     std::string_view name);

// find_program_in over the directories of PATH.
std::optional<std::filesystem::path> find_program(std::string_view name);

} // namespace tesmora::platform
