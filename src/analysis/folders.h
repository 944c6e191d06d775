#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tesmora::analysis {

// One existing note as seen by the folder suggestion: its folder ("" for none) and its hashtags.
struct FolderEntry
{
    std::string folder;
    std::vector<std::string> tags;

    bool operator==(const FolderEntry&) const = default;
};

// The folder whose notes share the most of the given tags (ties: the folder that sorts last by
// bytes); none when no tag is shared or no tags are given.
std::optional<std::string> suggest_folder(const std::vector<FolderEntry>& entries,
                                          const std::vector<std::string>& tags);

} // namespace tesmora::analysis
