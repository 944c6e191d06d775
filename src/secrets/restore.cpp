#include "secrets/restore.h"

#include "analysis/unicode.h"
#include "records/records.h"
#include "secrets/detect.h"
#include "secrets/digest.h"
#include "secrets/redact.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tesmora::secrets {
namespace {

constexpr std::string_view mask = password_mask;

// How far on each side of a mask its surroundings are compared: enough to tell lines apart, and
// a bound on the work for each pair of lines.
constexpr std::size_t context_bytes = 128;
// Pairs of lines compared at most: beyond, a written line is compared only with the stored lines
// near its own number.
constexpr std::size_t pair_budget = std::size_t{1} << 20;
// Masks of one line aligned with those of a stored line holding more, at most; beyond, the first
// ones are taken.
constexpr std::size_t alignment_budget = std::size_t{1} << 16;
// Characters of a refused line quoted in the error.
constexpr std::size_t quoted_chars = 40;

// A line of text cut at its masks: the text before the first, between two and after the last.
std::vector<std::string_view> cut_at_masks(std::string_view line)
{
    std::vector<std::string_view> pieces;
    for (std::size_t at = line.find(mask); at != std::string_view::npos; at = line.find(mask)) {
        pieces.push_back(line.substr(0, at));
        line.remove_prefix(at + mask.size());
    }
    pieces.push_back(line);
    return pieces;
}

std::string_view without_cr(std::string_view line)
{
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// A stored line as the client read it: the text around its masks, and what each mask stands for
// (a confirmed password, or the mask itself where the body holds one as text).
struct StoredLine
{
    std::size_t number = 0;
    std::vector<std::string_view> pieces;
    std::vector<std::string_view> values;
    bool used = false;

    std::string masked() const
    {
        std::string text(pieces.front());
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            text += mask;
            text += pieces[i];
        }
        return text;
    }
};

std::vector<StoredLine> stored_masked_lines(std::string_view body, const std::vector<std::string>& yes)
{
    std::vector<SecretHit> hits;
    if (!yes.empty()) {
        for (SecretHit& hit : detect_secrets(body)) {
            if (hit.kind == SecretKind::Password &&
                std::find(yes.begin(), yes.end(), short_digest(hit.value)) != yes.end())
                hits.push_back(std::move(hit));
        }
        std::stable_sort(hits.begin(), hits.end(),
                         [](const SecretHit& a, const SecretHit& b) { return a.start < b.start; });
    }
    std::vector<StoredLine> lines;
    std::size_t next_hit = 0;
    std::size_t number = 0;
    for (std::size_t start = 0; start <= body.size(); ++number) {
        const std::size_t newline = std::min(body.find('\n', start), body.size());
        const std::size_t end = start + without_cr(body.substr(start, newline - start)).size();
        StoredLine line;
        line.number = number;
        std::size_t cursor = start;
        // The text up to `until`, cut at the masks it holds as text.
        auto add_text = [&](std::size_t until) {
            for (std::size_t at;
                 (at = body.substr(cursor, until - cursor).find(mask)) != std::string_view::npos;) {
                line.pieces.push_back(body.substr(cursor, at));
                line.values.push_back(mask);
                cursor += at + mask.size();
            }
        };
        for (; next_hit < hits.size() && hits[next_hit].start < newline; ++next_hit) {
            const SecretHit& hit = hits[next_hit];
            // A value across a line end is masked by lines no client sees whole: it has no line.
            if (hit.start < cursor || hit.end > end) continue;
            add_text(hit.start);
            line.pieces.push_back(body.substr(cursor, hit.start - cursor));
            line.values.push_back(body.substr(hit.start, hit.end - hit.start));
            cursor = hit.end;
        }
        add_text(end);
        line.pieces.push_back(body.substr(cursor, end - cursor));
        if (!line.values.empty()) lines.push_back(std::move(line));
        start = newline + 1;
    }
    return lines;
}

std::size_t common_prefix(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min({a.size(), b.size(), context_bytes});
    return static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), b.begin()).first - a.begin());
}

std::size_t common_suffix(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min({a.size(), b.size(), context_bytes});
    return static_cast<std::size_t>(
        std::mismatch(a.rbegin(), a.rbegin() + static_cast<std::ptrdiff_t>(n), b.rbegin()).first -
        a.rbegin());
}

// How well the written mask `i` agrees with the stored mask `j`: the bytes that agree just before
// and just after each.
std::size_t agreement(const std::vector<std::string_view>& written, std::size_t i, const StoredLine& stored,
                      std::size_t j)
{
    return common_suffix(written[i], stored.pieces[j]) + common_prefix(written[i + 1], stored.pieces[j + 1]);
}

struct Match
{
    std::size_t score = 0;
    // For each written mask, the stored mask it takes.
    std::vector<std::size_t> taken;
};

// The stored masks for the written ones, in order: all of them when both hold as many, else the
// ones whose surroundings agree best.
Match match_masks(const std::vector<std::string_view>& written, const StoredLine& stored)
{
    const std::size_t k = written.size() - 1, m = stored.values.size();
    Match match;
    match.taken.resize(k);
    if (k == m || k * m > alignment_budget) {
        for (std::size_t i = 0; i < k; ++i) {
            match.taken[i] = i;
            match.score += agreement(written, i, stored, i);
        }
        return match;
    }
    // best[i][j]: the best score of the first i written masks among the first j stored ones.
    std::vector<std::vector<std::size_t>> best(k + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = 1; i <= k; ++i) {
        for (std::size_t j = i; j <= m; ++j) {
            const std::size_t with = best[i - 1][j - 1] + agreement(written, i - 1, stored, j - 1);
            best[i][j] = j > i ? std::max(best[i][j - 1], with) : with;
        }
    }
    match.score = best[k][m];
    for (std::size_t i = k, j = m; i > 0; --j) {
        if (j > i && best[i][j] == best[i][j - 1]) continue;
        match.taken[i - 1] = j - 1;
        --i;
    }
    return match;
}

// The written line with its password-like words masked, cut to its first characters.
std::string quoted_start(std::string_view line)
{
    std::string text(line);
    std::vector<SecretHit> hits = detect_secrets(line);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SecretHit& a, const SecretHit& b) { return a.start > b.start; });
    for (const SecretHit& hit : hits) {
        if (hit.kind == SecretKind::Password) text.replace(hit.start, hit.end - hit.start, mask);
    }
    std::size_t end = 0;
    for (std::size_t chars = 0; end < text.size() && chars < quoted_chars; ++chars)
        end += analysis::decode_at(text, end).len;
    if (end < text.size()) {
        text.resize(end);
        text += "\u2026";
    }
    return text;
}

// Where a refused mask stands, as the error names it: the title, or a line of the body numbered
// from 1 as the user reads it.
enum class Field { Body, Title };

std::string refused_mask(Field field, std::size_t line, std::string_view text)
{
    const std::string where = field == Field::Title ? "titre" : "ligne " + std::to_string(line + 1);
    return where + " : aucun mot de passe enregistré pour ce masque (« " + quoted_start(text) +
           " ») : écrire à sa place le mot de passe lui-même, ou un autre texte";
}

Result<std::string> restore_masks(std::string_view stored, const std::vector<std::string>& confirmed,
                                  std::string written_text, Field field)
{
    if (written_text.find(mask) == std::string::npos) return written_text;
    const std::string_view written = written_text;
    std::vector<StoredLine> lines = stored_masked_lines(stored, confirmed);
    std::unordered_map<std::string, std::vector<std::size_t>> by_masked_text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        by_masked_text[lines[i].masked()].push_back(i);

    std::vector<std::string_view> written_lines;
    for (std::size_t start = 0; start <= written.size();) {
        const std::size_t newline = std::min(written.find('\n', start), written.size());
        written_lines.push_back(written.substr(start, newline - start));
        start = newline + 1;
    }
    const auto masked_lines =
        static_cast<std::size_t>(std::count_if(written_lines.begin(), written_lines.end(),
                                               [](std::string_view l) { return l.find(mask) != l.npos; }));
    // Within the budget every stored line is a candidate; beyond, those near the written line's number.
    const std::size_t reach = masked_lines * lines.size() <= pair_budget
                                  ? std::numeric_limits<std::size_t>::max()
                                  : std::max<std::size_t>(16, pair_budget / masked_lines / 2);

    std::string out;
    out.reserve(written.size() + 64 * masked_lines);
    for (std::size_t number = 0; number < written_lines.size(); ++number) {
        if (number > 0) out += '\n';
        const std::string_view line = written_lines[number];
        const std::string_view text = without_cr(line);
        if (text.find(mask) == std::string_view::npos) {
            out += line;
            continue;
        }
        const std::vector<std::string_view> pieces = cut_at_masks(text);
        StoredLine* chosen = nullptr;
        if (auto same = by_masked_text.find(std::string(text)); same != by_masked_text.end()) {
            auto unused = std::find_if(same->second.begin(), same->second.end(),
                                       [&](std::size_t i) { return !lines[i].used; });
            chosen = &lines[unused != same->second.end() ? *unused : same->second.front()];
        } else {
            // The best score; among equals an unused line before a used one, then the first.
            std::optional<std::pair<std::size_t, bool>> best;
            for (StoredLine& candidate : lines) {
                if (candidate.values.size() < pieces.size() - 1) continue;
                const std::size_t distance =
                    candidate.number > number ? candidate.number - number : number - candidate.number;
                if (distance > reach) continue;
                const std::pair<std::size_t, bool> rank{match_masks(pieces, candidate).score,
                                                        !candidate.used};
                if (!best || rank > *best) {
                    best = rank;
                    chosen = &candidate;
                }
            }
        }
        if (chosen == nullptr) return fail(refused_mask(field, number, text));
        chosen->used = true;
        const Match match = match_masks(pieces, *chosen);
        out += pieces.front();
        for (std::size_t i = 0; i < match.taken.size(); ++i) {
            out += chosen->values[match.taken[i]];
            out += pieces[i + 1];
        }
        out += line.substr(text.size());
    }
    return out;
}

} // namespace

Result<std::string> restore_masked_passwords(const records::Note& stored, std::string written)
{
    return restore_masks(stored.body, stored.secrets.yes, std::move(written), Field::Body);
}

Result<std::string> restore_masked_title(const records::Note& stored, std::string written)
{
    return restore_masks(stored.title, stored.secrets.yes, std::move(written), Field::Title);
}

} // namespace tesmora::secrets
