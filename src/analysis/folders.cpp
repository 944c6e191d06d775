/*
 * Scores each folder by how many of the given tags its notes carry, summed over those notes, and
 * returns the folder with the highest total.
 */
#include "analysis/folders.h"

#include <algorithm>
#include <map>

namespace tesmora::analysis {

std::optional<std::string> suggest_folder(const std::vector<FolderEntry>& entries,
                                          const std::vector<std::string>& tags)
{
    if (tags.empty()) {
        return std::nullopt;
    }
    std::map<std::string, std::size_t> totals;
    for (const FolderEntry& entry : entries) {
        if (entry.folder.empty() || entry.tags.empty()) {
            continue;
        }
        std::size_t shared = 0;
        // Matching is exact, case included, and a tag repeated in `tags` counts each time.
        for (const std::string& tag : tags) {
            if (std::find(entry.tags.begin(), entry.tags.end(), tag) != entry.tags.end()) {
                ++shared;
            }
        }
        // A zero entry would leave the map non-empty, and a folder that shares nothing could then
        // be suggested.
        if (shared > 0) {
            totals[entry.folder] += shared;
        }
    }
    const std::pair<const std::string, std::size_t>* best = nullptr;
    for (const auto& total : totals) {
        // Folders come in ascending order, so ">=" lets the last of equal totals win.
        if (best == nullptr || total.second >= best->second) {
            best = &total;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return best->first;
}

} // namespace tesmora::analysis
