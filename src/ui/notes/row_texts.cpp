/*
 * Turns a note into the strings its row shows and into the sentence spoken for it. note_row_values
 * fills a NoteRowValues and spoken_row reads that same value, so the title (its fallback
 * included), the time and the task counts agree in both. The time passed in as the present decides
 * between a clock time and a date.
 */
#include "ui/notes/row_texts.h"

#include "analysis/unicode.h"
#include "records/clock.h"
#include "ui/notes/local_time.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::notes {

std::string short_time_label(int64_t millis, int64_t now_millis)
{
    const std::tm when = local_time(millis);
    const std::tm now = local_time(now_millis);
    if (same_local_day(when, now)) return fmt::format("{:02}:{:02}", when.tm_hour, when.tm_min);
    // tm_mon counts from 0, so it indexes the month tables directly.
    const auto month = static_cast<std::size_t>(when.tm_mon);
    if (theme::is_english()) return fmt::format("{} {}", MONTHS_EN[month].substr(0, 3), when.tm_mday);
    // Four characters, not bytes: "févr", "août", "déce".
    const std::string_view name = MONTHS_FR[month];
    // `cut` sums the byte lengths of up to four characters: "février" gives 5 bytes for "févr",
    // and "mai" stops at its end with 3.
    std::size_t cut = 0;
    for (int i = 0; i < 4 && cut < name.size(); ++i)
        cut += analysis::decode_at(name, cut).len;
    return fmt::format("{} {}", when.tm_mday, name.substr(0, cut));
}

std::string short_time_label(int64_t millis)
{
    return short_time_label(millis, records::now_millis());
}

NoteRowValues note_row_values(const records::ListedNote& note, const lists::NotePreview& preview,
                              bool selected, int64_t now_millis)
{
    NoteRowValues row;
    row.selected = selected;
    row.pinned = note.pinned;
    row.title = note.title;
    if (row.title.empty()) row.title = theme::tr_owned("Nouvelle note", "New note");
    row.time = short_time_label(note.modified, now_millis);
    row.preview = analysis::first_chars(preview.words, ROW_PREVIEW_CHARS);
    row.folder = note.folder;
    row.tasks_total = note.tasks.size();
    row.tasks_done = note.tasks.done();
    return row;
}

std::string spoken_row(const NoteRowValues& row)
{
    std::string spoken = fmt::format("{}, {}", row.title, row.time);
    if (row.pinned) spoken += theme::tr(", épinglée", ", pinned");
    if (!row.folder.empty())
        spoken +=
            theme::tr_owned(fmt::format(", dossier {}", row.folder), fmt::format(", folder {}", row.folder));
    if (row.tasks_total > 0) {
        // French agrees with the tasks done, English with the total: 1 of 3 gives "1 tâche faite
        // sur 3" but "1 of 3 tasks done".
        spoken += theme::tr_owned(fmt::format(", {} tâche{} faite{} sur {}", row.tasks_done,
                                              row.tasks_done > 1 ? "s" : "", row.tasks_done > 1 ? "s" : "",
                                              row.tasks_total),
                                  fmt::format(", {} of {} task{} done", row.tasks_done, row.tasks_total,
                                              row.tasks_total > 1 ? "s" : ""));
    }
    return spoken;
}

} // namespace tesmora::ui::notes
