#pragma once
// The texts of a row of the trash.

#include "records/records.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tesmora::ui::trash {

inline constexpr std::size_t TRASH_PREVIEW_CHARS = 160;

// "supprimée 2024-03-05 14:03" / "deleted 2024-03-05 14:03", local time.
std::string deleted_label(int64_t modified_millis);

} // namespace tesmora::ui::trash
