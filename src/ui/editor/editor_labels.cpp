/*
 * Builds the folder and last-edit texts of the header line as new strings, in the language the
 * theme reports and, for the date, in local time.
 */
#include "ui/editor/editor_labels.h"

#include "ui/notes/local_time.h"
#include "ui/notes/row_texts.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace tesmora::ui::editor {

namespace {

constexpr std::array<std::string_view, 12> MONTH_ABBREVIATIONS_FR = {
    "janv.", "févr.", "mars", "avr.", "mai", "juin", "juil.", "août", "sept.", "oct.", "nov.", "déc."};

} // namespace

std::string folder_label(std::string_view folder)
{
    if (folder.empty()) return theme::tr_owned("Aucun dossier", "No folder");
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = folder.find('/', start);
        if (slash == std::string_view::npos) {
            pieces.push_back(folder.substr(start));
            break;
        }
        pieces.push_back(folder.substr(start, slash - start));
        start = slash + 1;
    }
    // A slash at the end makes an empty last piece: "a/b/" has three pieces and gives "…/b/",
    // while "a/b" comes back unchanged.
    if (pieces.size() <= 2) return std::string(folder);
    return fmt::format("…/{}/{}", pieces[pieces.size() - 2], pieces.back());
}

std::string edited_label(int64_t modified_millis, int64_t now_millis)
{
    const std::tm when = notes::local_time(modified_millis);
    const std::tm now = notes::local_time(now_millis);
    // The year brings its own leading blank, so omitting it leaves no gap. Calendar years are
    // compared: an edit of 31 December shows its year from the next day on.
    const std::string year = when.tm_year == now.tm_year ? "" : fmt::format(" {}", when.tm_year + 1900);
    const std::string time = fmt::format("{:02}:{:02}", when.tm_hour, when.tm_min);
    const auto month = static_cast<std::size_t>(when.tm_mon);
    // Both forms must end with a blank and the time: EDITED_TIME_CHARS counts those six characters
    // as the part kept when the label is cut.
    const std::string date =
        theme::is_english()
            ? fmt::format("{} {}{} {}", notes::MONTHS_EN[month].substr(0, 3), when.tm_mday, year, time)
            : fmt::format("{} {}{} {}", when.tm_mday, MONTH_ABBREVIATIONS_FR[month], year, time);
    return fmt::format("{} {}", theme::tr("modifiée", "edited"), date);
}

} // namespace tesmora::ui::editor
