#pragma once
// One candidate file of an import, read whole.

#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::import {

struct ImportFile
{
    // Last modification (ms since the epoch, UTC); only known for files found by walking a folder.
    std::optional<int64_t> mtime;
    // In a folder: the path relative to it with '/' separators. In a zip: the entry name as the
    // archive gives it. A file named directly: its file name alone.
    std::string name;
    std::string bytes;

    bool operator==(const ImportFile&) const = default;
};

} // namespace tesmora::import
