/*
 * Independent helpers that cut a text into pieces or tidy a list of words, each keeping the input
 * order and returning strings of its own, which stay valid after the input is gone.
 */
#include "analysis/splitting.h"

#include "analysis/unicode.h"

namespace tesmora::analysis {

std::vector<std::string> normalize_image_words(const std::vector<std::string>& words)
{
    std::vector<std::string> out;
    for (const auto& word : words) {
        std::string_view rest = trim(word);
        while (!rest.empty() && rest.front() == '#')
            rest.remove_prefix(1);
        std::string lowered = to_lower(rest);
        if (!lowered.empty()) out.push_back(std::move(lowered));
    }
    return out;
}

std::vector<std::string> split_peer_list(std::string_view text)
{
    std::vector<std::string> peers;
    std::size_t start = 0;
    // i runs one past the last byte so that the end closes a piece as a separator does: "a, b"
    // closes "a" at 1, an empty piece at 2 and "b" at 4.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ',' && text[i] != ' ' && text[i] != '\n') continue;
        std::string_view piece = trim(text.substr(start, i - start));
        if (!piece.empty()) peers.emplace_back(piece);
        start = i + 1;
    }
    return peers;
}

std::vector<std::string> chunk_sync_code(std::string_view symbols, std::size_t n)
{
    std::vector<std::string> groups;
    // With no symbols n stays 0, but the loop then does not run, so a step of 0 cannot repeat
    // forever.
    if (n == 0) n = symbols.size();
    for (std::size_t start = 0; start < symbols.size(); start += n)
        groups.emplace_back(symbols.substr(start, n));
    return groups;
}

std::vector<std::string> split_date_words(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Decoded by character because a separator may take several bytes, and the next word has
        // to start after all of them.
        DecodedChar c = decode_at(text, pos);
        bool separator = c.cp == ',' || c.cp == '(' || c.cp == ')' || is_white_space(c.cp);
        if (separator) {
            if (pos > start) words.emplace_back(text.substr(start, pos - start));
            start = pos + c.len;
        }
        pos += c.len;
    }
    if (pos > start) words.emplace_back(text.substr(start, pos - start));
    return words;
}

} // namespace tesmora::analysis
