/*
 * Words the count in French and English for the interface language to choose from.
 */
#include "ui/jobs/import_lines.h"

#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::jobs {

std::string attachments_left_out_line(uint64_t count)
{
    // Only 1 is singular; zero reads "0 attachments left out".
    if (count == 1) return theme::tr_owned("1 pièce jointe laissée de côté", "1 attachment left out");
    return theme::tr_owned(fmt::format("{} pièces jointes laissées de côté", count),
                           fmt::format("{} attachments left out", count));
}

} // namespace tesmora::ui::jobs
