/*
 * Works out changes to a photo's word list as plain values and writes nothing itself. Typed text
 * is cut into pieces, and the pieces are compared with the stored list after both have gone
 * through the same cleaning.
 */
#include "ui/photos/photo_words.h"

#include "analysis/splitting.h"

#include <algorithm>

namespace tesmora::ui::photos {

namespace {

// The list as the store keeps it: cleaned, without a word repeating the one before it.
std::vector<std::string> as_stored(const std::vector<std::string>& words)
{
    std::vector<std::string> out = analysis::normalize_image_words(words);
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

std::vector<std::string> without_word(std::vector<std::string> words, std::string_view word)
{
    std::erase_if(words, [word](const std::string& entry) { return entry == word; });
    return words;
}

std::vector<std::string> typed_word_pieces(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The end of the text closes the last piece like a separator would: "a, b" gives "a", ""
        // and "b", and an empty text gives one empty piece.
        if (i < text.size() && text[i] != ',' && text[i] != ' ') continue;
        pieces.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return pieces;
}

bool changes_words(const std::vector<std::string>& stored, const std::vector<std::string>& added)
{
    std::vector<std::string> both = stored;
    both.insert(both.end(), added.begin(), added.end());
    // Both sides are cleaned, so a stored list that is not in its clean form does not count as a
    // change by itself.
    return as_stored(both) != as_stored(stored);
}

} // namespace tesmora::ui::photos
