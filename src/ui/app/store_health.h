#pragma once
// What the window found wrong with its store: a reading of the lists that failed, the data folder
// gone or replaced, the database's check at start.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::ui::app {

struct StoreHealth
{
    // Why the last reload could not read the store: the lists stay as the reading before left
    // them, the toast says so, and the tick reads again.
    std::optional<std::string> lists_read_failure;
    // The device and inode of the data folder and of its database as the store was opened.
    std::optional<std::array<uint64_t, 4>> data_folder_opened;
    // Set once the tick found the data folder or its database gone or replaced since the store was
    // opened: what the window then says, and the reason every save of the open note fails with.
    std::optional<std::string> data_folder_gone;
    // What the database's check at start found wrong, once it ended (empty: nothing).
    std::optional<std::vector<std::string>> integrity_problems;
};

} // namespace tesmora::ui::app
