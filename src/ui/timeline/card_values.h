#pragma once
// What a timeline card shows of a note. Every text taken from the body comes from the body with its
// confirmed passwords masked, the title included when it is taken from the body.

#include "records/records.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::timeline {

inline constexpr std::size_t CARD_PREVIEW_LINES = 3;
inline constexpr std::size_t CARD_PREVIEW_CHARS = 140;
inline constexpr std::size_t CARD_HASHTAGS = 6;
inline constexpr std::size_t CARD_PHOTOS = 4;

// The next line from `at` on (lines split at "\n", a "\r" before it dropped), trimmed, that is not
// empty and does not begin with "# " or "!["; `at` moves past it. False when the text is exhausted.
bool next_preview_line(std::string_view text, std::size_t& at, std::string& line);
// The first `count` such lines, each cut to its first 140 characters, without an ellipsis.
std::vector<std::string> card_preview_lines(std::string_view text, std::size_t count);

// The card's preview lines of the note's body, confirmed passwords masked.
std::vector<std::string> card_preview(const records::Note& note);

struct CardValues
{
    std::string title;
    std::string time;
    std::vector<std::string> preview;  // left out of what a list keeps of every note: see card_preview
    std::size_t preview_lines = 0;     // how many card_preview gives, which the card's height needs
    std::vector<std::string> hashtags; // the first six, sorted, lower-case
    std::string folder;
    std::size_t tasks_done = 0;
    std::size_t tasks_total = 0;
    std::size_t words = 0;
};

// What a card shows of the note; without `with_preview`, the preview's lines are only counted (a
// list keeps the values of every note it laid out, and draws the lines of the cards it shows).
CardValues card_values(const records::Note& note, bool with_preview = true);

// "✓ 2/5", "{} mots" / "{} words".
std::string card_tasks_text(const CardValues& values);
std::string card_words_text(const CardValues& values);

} // namespace tesmora::ui::timeline
