#pragma once
// The lines of an import's report that the window and the command line both show.

#include <cstdint>
#include <string>

namespace tesmora::ui::jobs {

// "3 pièces jointes laissées de côté" in the interface language: the attachments an import read
// and did not import.
std::string attachments_left_out_line(uint64_t count);

} // namespace tesmora::ui::jobs
