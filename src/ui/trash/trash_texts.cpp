/*
 * Joins the word for a deleted note, in the current language, to the given time as local date and
 * minutes.
 */
#include "ui/trash/trash_texts.h"

#include "ui/notes/local_time.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::trash {

std::string deleted_label(int64_t modified_millis)
{
    return fmt::format("{} {}", theme::tr("supprimée", "deleted"),
                       notes::format_local(modified_millis, "%Y-%m-%d %H:%M"));
}

} // namespace tesmora::ui::trash
