#pragma once
// Runs of list items that the editor offers to turn into task lines.

#include "analysis/lines.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

// Every maximal run of at least two consecutive list-item lines, in text order.
std::vector<LineRange> bullet_runs(std::string_view text);

// Each list-item line of the range becomes its indentation, "- [ ] " and its item text; every
// other line is copied byte for byte.
std::string bullets_to_tasks(std::string_view text, LineRange range);

} // namespace tesmora::analysis
