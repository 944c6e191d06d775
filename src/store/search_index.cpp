#include "store/search_index.h"

#include "analysis/unicode.h"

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

// "İ" lower-cases to an "i" and a combining dot, but the index keeps it as a letter of its own: a
// run's "i" may stand for either. A run with a few of them is looked for in every spelling; one
// with more is cut at them, its pieces looked for alone.
constexpr std::string_view dotted_capital_i = "\xC4\xB0";
constexpr std::size_t spelled_out_up_to = 3;

std::string phrase(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

// The phrases, joined by `join`, of the run with each subset of its "i"s written as "İ".
std::string spellings(std::string_view run, const std::vector<std::size_t>& is)
{
    std::string out;
    for (std::size_t subset = 0; subset < (std::size_t{1} << is.size()); ++subset) {
        std::string spelled;
        std::size_t from = 0;
        for (std::size_t k = 0; k < is.size(); ++k) {
            spelled += run.substr(from, is[k] - from);
            spelled += (subset >> k) & 1 ? dotted_capital_i : std::string_view("i");
            from = is[k] + 1;
        }
        spelled += run.substr(from);
        if (!out.empty()) out += " OR ";
        out += phrase(spelled);
    }
    return out;
}

// What a run of index characters (valid UTF-8, already lower-cased) is looked for as.
std::string run_expression(std::string_view run)
{
    std::vector<std::size_t> is;
    for (std::size_t at = 0; at < run.size(); ++at) {
        if (run[at] == 'i') is.push_back(at);
    }
    if (is.empty()) return phrase(run);
    if (is.size() <= spelled_out_up_to) return "(" + spellings(run, is) + ")";
    // The pieces between the "i"s that are long enough, each of which the note must hold; none
    // long enough: any note may hold the run.
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t k = 0; k <= is.size(); ++k) {
        const std::size_t to = k < is.size() ? is[k] : run.size();
        const std::string_view piece = run.substr(from, to - from);
        if (analysis::char_count(piece) >= trigram) pieces.push_back(phrase(piece));
        from = to + 1;
    }
    if (pieces.empty()) return {};
    std::string out = "(";
    for (const auto& piece : pieces) {
        if (out.size() > 1) out += " AND ";
        out += piece;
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

std::vector<std::string_view> bounded_pieces(std::string_view run)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < run.size(); pos += analysis::decode_at(run, pos).len)
        starts.push_back(pos);
    const std::size_t chars = starts.size();
    if (chars <= long_run_chars) return {run};
    starts.push_back(run.size());
    std::vector<std::string_view> pieces;
    for (std::size_t k = 0; k < pieces_per_run; ++k) {
        const std::size_t first = k * (chars - piece_chars) / (pieces_per_run - 1);
        pieces.push_back(run.substr(starts[first], starts[first + piece_chars] - starts[first]));
    }
    return pieces;
}

} // namespace

std::optional<std::string> search_match_expression(std::string_view lowered, bool body_only)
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

    std::string expression;
    std::size_t asked = 0;
    for (std::string_view run : runs) {
        for (std::string_view piece : bounded_pieces(run)) {
            if (asked == most_pieces) break;
            const std::string part = run_expression(piece);
            if (part.empty()) continue;
            ++asked;
            if (!expression.empty()) expression += " AND ";
            if (body_only) expression += "body : ";
            expression += part;
        }
    }
    if (expression.empty()) return std::nullopt;
    return expression;
}

} // namespace tesmora::store
