#pragma once
// The texts of a note-list row: its title, its short time, its one-line preview, its task counter.
// Every text taken from the body comes from the body with its confirmed passwords masked.

#include "records/listed_note.h"
#include "ui/lists/note_previews.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tesmora::ui::notes {

inline constexpr std::array<std::string_view, 12> MONTHS_EN = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
inline constexpr std::array<std::string_view, 12> MONTHS_FR = {
    "janvier", "février", "mars",      "avril",   "mai",      "juin",
    "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// "%H:%M" for a time of today (local), else "Mar 5" / "5 mars", without the year.
std::string short_time_label(int64_t millis, int64_t now_millis);
std::string short_time_label(int64_t millis);

// Everything one row shows.
struct NoteRowValues
{
    bool selected = false;
    bool pinned = false;
    std::string title;
    std::string time;
    std::string preview;
    std::string folder;
    std::size_t tasks_done = 0;
    std::size_t tasks_total = 0;
    bool has_meta() const { return tasks_total > 0 || !folder.empty(); }
};

inline constexpr std::size_t ROW_PREVIEW_CHARS = 90;

static_assert(ROW_PREVIEW_CHARS <= lists::NotePreview::words_chars);

NoteRowValues note_row_values(const records::ListedNote& note, const lists::NotePreview& preview,
                              bool selected, int64_t now_millis);

// What a screen reader says for the row, in the interface language: its title, its time, whether it
// is pinned, its folder and its tasks ("Courses, 09:14, dossier Maison, 1 tâche faite sur 3").
std::string spoken_row(const NoteRowValues& row);

} // namespace tesmora::ui::notes
