#include "analysis/words.h"

#include "analysis/unicode.h"

namespace tesmora::analysis {

std::size_t word_count(std::string_view text)
{
    std::size_t words = 0;
    bool in_piece = false;
    bool piece_counts = false;
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = decode_at(text, pos);
        pos += c.len;
        if (is_white_space(c.cp)) {
            in_piece = false;
            continue;
        }
        if (!in_piece) {
            in_piece = true;
            piece_counts = false;
        }
        if (!piece_counts && is_alphanumeric(c.cp)) {
            piece_counts = true;
            ++words;
        }
    }
    return words;
}

} // namespace tesmora::analysis
