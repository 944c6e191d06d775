#include "store/search_index.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <vector>

namespace tesmora::store {

namespace {

// Characters the index folds exactly as lower-casing does, whatever character of a note became
// them: printable ASCII, Latin-1 and Latin Extended-A. Elsewhere the index's older Unicode tables,
// the capital sigma's two small forms and characters that lower-case to several would let it miss
// a note that the search rule finds.
bool index_folds_as_lowering(char32_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0x17F);
}

constexpr std::size_t trigram = 3;

// "İ" lower-cases to an "i" and a combining dot, but the index keeps it as a letter of its own: an
// "i" of the text may stand for either, so a trigram is looked for in each of its spellings.
constexpr std::string_view dotted_capital_i = "\xC4\xB0";

std::string phrase(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// What a trigram (valid UTF-8, already lower-cased) is looked for as: itself, or the spellings with
// each subset of its "i"s written as "İ", any of which the note may hold.
std::string trigram_expression(std::string_view gram)
{
    std::vector<std::size_t> is;
    for (std::size_t at = 0; at < gram.size(); ++at) {
        if (gram[at] == 'i') is.push_back(at);
    }
    if (is.empty()) return phrase(gram);
    std::string out = "(";
    for (std::size_t subset = 0; subset < (std::size_t{1} << is.size()); ++subset) {
        std::string spelled;
        std::size_t from = 0;
        for (std::size_t k = 0; k < is.size(); ++k) {
            spelled += gram.substr(from, is[k] - from);
            spelled += (subset >> k) & 1 ? dotted_capital_i : std::string_view("i");
            from = is[k] + 1;
        }
        spelled += gram.substr(from);
        if (subset != 0) out += " OR ";
        out += phrase(spelled);
    }
    return out + ")";
}

// A long run is looked for as a few short pieces spread over it, and a query as a bounded number
// of pieces in all: asking the index for every trigram of a long query costs the index's time times
// the query's length (a pasted page, one character typed ten thousand times), while a note that
// holds the run holds each piece, and the search rule decides each note the pieces let through.
constexpr std::size_t long_run_chars = 24;
constexpr std::size_t piece_chars = 8;
constexpr std::size_t pieces_per_run = 4;
constexpr std::size_t most_pieces = 16;

// Where each character of `text` starts, then where the text ends.
std::vector<std::size_t> char_starts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos += analysis::decode_at(text, pos).len)
        starts.push_back(pos);
    starts.push_back(text.size());
    return starts;
}

std::vector<std::string_view> bounded_pieces(std::string_view run)
{
    const std::vector<std::size_t> starts = char_starts(run);
    const std::size_t chars = starts.size() - 1;
    if (chars <= long_run_chars) return {run};
    std::vector<std::string_view> pieces;
    for (std::size_t k = 0; k < pieces_per_run; ++k) {
        const std::size_t first = k * (chars - piece_chars) / (pieces_per_run - 1);
        pieces.push_back(run.substr(starts[first], starts[first + piece_chars] - starts[first]));
    }
    return pieces;
}

} // namespace

std::optional<std::string> search_match_expression(std::string_view lowered)
{
    // The runs of such characters long enough for the index: each must be in the note.
    std::vector<std::string_view> runs;
    std::size_t run_start = 0, run_chars = 0;
    auto close_run = [&](std::size_t end) {
        if (run_chars >= trigram) runs.push_back(lowered.substr(run_start, end - run_start));
        run_chars = 0;
    };
    for (std::size_t pos = 0; pos < lowered.size();) {
        const analysis::DecodedChar c = analysis::decode_at(lowered, pos);
        const bool ill_formed = c.cp == analysis::replacement_char && c.len == 1;
        if (ill_formed || !index_folds_as_lowering(c.cp)) {
            close_run(pos);
        } else if (run_chars++ == 0) {
            run_start = pos;
        }
        pos += c.len;
    }
    close_run(lowered.size());
    if (runs.empty()) return std::nullopt;

    // The index keeps no positions: a note that holds a piece holds each of its trigrams, which
    // are asked for once each, together.
    std::vector<std::string> terms;
    std::size_t asked = 0;
    for (std::string_view run : runs) {
        for (std::string_view piece : bounded_pieces(run)) {
            if (asked == most_pieces) break;
            ++asked;
            const std::vector<std::size_t> starts = char_starts(piece);
            for (std::size_t k = 0; k + trigram < starts.size(); ++k) {
                std::string term =
                    trigram_expression(piece.substr(starts[k], starts[k + trigram] - starts[k]));
                if (std::find(terms.begin(), terms.end(), term) == terms.end())
                    terms.push_back(std::move(term));
            }
        }
    }
    std::string expression;
    for (const std::string& term : terms) {
        if (!expression.empty()) expression += " AND ";
        expression += term;
    }
    if (expression.empty()) return std::nullopt;
    return expression;
}

} // namespace tesmora::store
