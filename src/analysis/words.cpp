#include "analysis/words.h"

#include "analysis/unicode.h"

namespace tesmora::analysis {

namespace {

// A task line's ticked box standing as a piece of its own: ticking a task changes no word count.
bool is_ticked_box(std::string_view piece)
{
    return piece == "[x]" || piece == "[X]";
}

} // namespace

std::size_t word_count(std::string_view text)
{
    std::size_t words = 0;
    bool in_piece = false;
    bool piece_counts = false;
    std::size_t piece_start = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // Inside a piece that already counts only the white space that ends it matters: ASCII
        // bytes that are not white space are passed over without decoding.
        if (piece_counts) {
            while (pos < text.size()) {
                const auto b = static_cast<unsigned char>(text[pos]);
                if (b >= 0x80 || b == ' ' || (b >= 0x09 && b <= 0x0D)) break;
                ++pos;
            }
            if (pos == text.size()) break;
        }
        const std::size_t at = pos;
        const DecodedChar c = decode_at(text, pos);
        pos += c.len;
        if (is_white_space(c.cp)) {
            if (piece_counts && is_ticked_box(text.substr(piece_start, at - piece_start))) --words;
            piece_counts = false;
            in_piece = false;
            continue;
        }
        if (!in_piece) {
            in_piece = true;
            piece_counts = false;
            piece_start = at;
        }
        if (!piece_counts && is_alphanumeric(c.cp)) {
            piece_counts = true;
            ++words;
        }
    }
    if (piece_counts && is_ticked_box(text.substr(piece_start))) --words;
    return words;
}

std::string collapse_words(std::string_view text, std::size_t max_chars)
{
    std::string out;
    if (max_chars == 0) return out;
    // The words never take more bytes than the text, nor more than four a character.
    out.reserve(max_chars < text.size() / 4 ? max_chars * 4 : text.size());
    std::size_t chars = 0;
    bool pending_space = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        DecodedChar c = decode_at(text, pos);
        if (is_white_space(c.cp)) {
            pending_space = !out.empty();
            pos += c.len;
            continue;
        }
        if (pending_space) {
            out += ' ';
            pending_space = false;
            if (++chars == max_chars) break;
        }
        // The word, copied at once up to the white space that ends it or the last character.
        const std::size_t word = pos;
        for (;;) {
            pos += c.len;
            if (++chars == max_chars || pos == text.size()) break;
            c = decode_at(text, pos);
            if (is_white_space(c.cp)) break;
        }
        out.append(text, word, pos - word);
        if (chars == max_chars) break;
    }
    return out;
}

} // namespace tesmora::analysis
