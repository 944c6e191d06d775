/*
 * Gathers what a card shows from a listed note, and words the counts in the current language. The
 * title, too, can depend on the language, so the values should be made again after a change rather
 * than kept.
 */
#include "ui/timeline/card_values.h"

#include "ui/notes/local_time.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::timeline {

CardValues card_values(const records::ListedNote& note)
{
    CardValues values;
    values.title = card_title(note);
    values.time = notes::format_local(note.modified, "%H:%M");
    values.preview_lines = note.preview_lines;
    values.hashtags = note.tags.body();
    // Keeps the first six of the list: nine hashtags become six, four stay four.
    if (values.hashtags.size() > CARD_HASHTAGS) values.hashtags.resize(CARD_HASHTAGS);
    values.folder = note.folder;
    values.tasks_total = note.tasks.size();
    values.tasks_done = note.tasks.done();
    values.words = note.body_words;
    return values;
}

std::string card_title(const records::ListedNote& note)
{
    return note.title.empty() ? theme::tr_owned("Nouvelle note", "New note") : note.title;
}

std::string card_tasks_text(const CardValues& values)
{
    return fmt::format("✓ {}/{}", values.tasks_done, values.tasks_total);
}

std::string card_words_text(const CardValues& values)
{
    // The format is chosen at run time, so fmt cannot check it while compiling; both texts need
    // exactly one placeholder.
    return fmt::format(fmt::runtime(theme::tr("{} mots", "{} words")), values.words);
}

} // namespace tesmora::ui::timeline
