#pragma once
// Other programs' JSON configuration files, read and replaced without ever losing what the user
// wrote there: a file is either parsed whole or left alone, and a new version takes the old one's
// place in one rename.

#include "error/result.h"
#include "mcp/json.h"

#include <filesystem>
#include <optional>

namespace tesmora::mcp {

// The parsed file; none when no file exists at the path; an error when it exists but cannot be
// read, is not UTF-8 or does not parse as one JSON value.
Result<std::optional<Json>> read_json_config(const std::filesystem::path& path);

// The parsed file, or the empty object when it is missing, unreadable or does not parse.
Json read_json_file_or_empty(const std::filesystem::path& path);

// The file beside `path` that a new version is written to before it replaces the old one:
// "claude_desktop_config.json.tesmora-tmp" for "claude_desktop_config.json".
std::filesystem::path temporary_config_path(const std::filesystem::path& path);

// Writes the value as pretty JSON (no final line break) to the temporary file, with the permissions
// of the file it replaces, then renames it over `path`. A link at `path` is followed: the file it
// points to is the one replaced. On failure the old file is as it was.
Result<void> replace_json_file(const std::filesystem::path& path, const Json& value);

} // namespace tesmora::mcp
