#pragma once
// What a timeline card shows of a note. The texts taken from the body come with its confirmed
// passwords masked: the title, when it is taken from the body, as the lists keep it, and the
// preview's lines, which are read from the store as the card is drawn (Tesmora::preview_of).

#include "records/listed_note.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tesmora::ui::timeline {

inline constexpr std::size_t CARD_HASHTAGS = 6;
inline constexpr std::size_t CARD_PHOTOS = 4;

struct CardValues
{
    std::string title;
    std::string time;
    std::size_t preview_lines = 0;     // how many lines the card previews, which its height needs
    std::vector<std::string> hashtags; // the first six of the body's, sorted, lower-case
    std::string folder;
    std::size_t tasks_done = 0;
    std::size_t tasks_total = 0;
    std::size_t words = 0;
};

CardValues card_values(const records::ListedNote& note);
// The card's title: the note's as the lists keep it, "Nouvelle note" when it has none.
std::string card_title(const records::ListedNote& note);

// "✓ 2/5", "{} mots" / "{} words".
std::string card_tasks_text(const CardValues& values);
std::string card_words_text(const CardValues& values);

} // namespace tesmora::ui::timeline
