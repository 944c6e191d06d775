#include "analysis/line_merge.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace tesmora::analysis {

namespace {

// Beyond this many differing lines between the base and one side (after their common head and
// tail), the lines between are taken as one change: the search for the shortest edit costs memory
// and time in the square of it.
constexpr std::size_t most_edits = 1000;

struct Lines
{
    std::vector<std::string_view> lines;
    std::vector<std::size_t> hashes;
    bool final_newline = false;
};

Lines split(std::string_view text)
{
    Lines out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            out.lines.push_back(text.substr(start));
            break;
        }
        out.lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    out.final_newline = !text.empty() && text.back() == '\n';
    out.hashes.reserve(out.lines.size());
    for (std::string_view line : out.lines)
        out.hashes.push_back(std::hash<std::string_view>{}(line));
    return out;
}

bool same(const Lines& a, std::size_t i, const Lines& b, std::size_t j)
{
    return a.hashes[i] == b.hashes[j] && a.lines[i] == b.lines[j];
}

using Match = std::pair<std::size_t, std::size_t>;

// The equal lines of a[a0, a0 + n) and b[b0, b0 + m) that a shortest edit between them keeps, in
// order (the greedy search of the shortest edit script); none when it needs more than most_edits.
std::vector<Match> shortest_edit_matches(const Lines& a, std::size_t a0, std::size_t n, const Lines& b,
                                         std::size_t b0, std::size_t m)
{
    if (n == 0 || m == 0) return {};
    const std::size_t limit = std::min(n + m, most_edits);
    const long offset = static_cast<long>(limit) + 1;
    std::vector<long> v(2 * limit + 3, 0);
    // trace[d]: the furthest x reached on each diagonal -d..d after d edits.
    std::vector<std::vector<long>> trace;
    const long N = static_cast<long>(n), M = static_cast<long>(m);
    long found = -1;
    for (long d = 0; d <= static_cast<long>(limit) && found < 0; ++d) {
        for (long k = -d; k <= d; k += 2) {
            long x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                    : v[offset + k - 1] + 1;
            long y = x - k;
            while (x < N && y < M && same(a, a0 + std::size_t(x), b, b0 + std::size_t(y))) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= N && y >= M) found = d;
        }
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    if (found < 0) return {};

    std::vector<Match> matches;
    long x = N, y = M;
    for (long d = found; d > 0; --d) {
        const std::vector<long>& before = trace[std::size_t(d - 1)];
        const auto at = [&](long k) { return before[std::size_t(k + d - 1)]; };
        const long k = x - y;
        const long prev_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const long prev_x = at(prev_k);
        const long prev_y = prev_x - prev_k;
        while (x > prev_x && y > prev_y) {
            --x;
            --y;
            matches.emplace_back(a0 + std::size_t(x), b0 + std::size_t(y));
        }
        x = prev_x;
        y = prev_y;
    }
    while (x > 0 && y > 0) {
        --x;
        --y;
        matches.emplace_back(a0 + std::size_t(x), b0 + std::size_t(y));
    }
    std::reverse(matches.begin(), matches.end());
    return matches;
}

std::vector<Match> matches(const Lines& a, const Lines& b)
{
    const std::size_t n = a.lines.size(), m = b.lines.size();
    std::size_t head = 0;
    while (head < n && head < m && same(a, head, b, head))
        ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && same(a, n - 1 - tail, b, m - 1 - tail))
        ++tail;
    std::vector<Match> out;
    out.reserve(head + tail);
    for (std::size_t i = 0; i < head; ++i)
        out.emplace_back(i, i);
    const auto middle = shortest_edit_matches(a, head, n - head - tail, b, head, m - head - tail);
    out.insert(out.end(), middle.begin(), middle.end());
    for (std::size_t i = tail; i > 0; --i)
        out.emplace_back(n - i, m - i);
    return out;
}

// Base lines [begin, end) that one side replaced by its lines [from, to).
struct Hunk
{
    std::size_t begin = 0, end = 0;
    std::size_t from = 0, to = 0;
    bool insertion() const { return begin == end; }
};

std::vector<Hunk> hunks(const Lines& base, const Lines& side)
{
    std::vector<Hunk> out;
    std::size_t next_base = 0, next_side = 0;
    const auto close = [&](std::size_t i, std::size_t j) {
        if (i > next_base || j > next_side) out.push_back(Hunk{next_base, i, next_side, j});
    };
    for (const auto& [i, j] : matches(base, side)) {
        close(i, j);
        next_base = i + 1;
        next_side = j + 1;
    }
    close(base.lines.size(), side.lines.size());
    return out;
}

// Whether two changes of different sides touch a common base line (an insertion touches the lines
// around it only when it stands inside the other change), or insert at one place.
bool meet(std::size_t begin, std::size_t end, const Hunk& h)
{
    if (begin == end && h.insertion()) return begin == h.begin;
    if (begin == end) return h.begin < begin && begin < h.end;
    if (h.insertion()) return begin < h.begin && h.begin < end;
    return std::max(begin, h.begin) < std::min(end, h.end);
}

bool same_lines(const Lines& a, std::size_t a_from, std::size_t a_to, const Lines& b, std::size_t b_from,
                std::size_t b_to)
{
    if (a_to - a_from != b_to - b_from) return false;
    for (std::size_t i = 0; i < a_to - a_from; ++i) {
        if (!same(a, a_from + i, b, b_from + i)) return false;
    }
    return true;
}

class Builder
{
public:
    Builder(const Lines& base, const Lines& ours, const Lines& theirs)
        : base_(base), ours_(ours), theirs_(theirs), ours_at_(ours.lines.size(), 0)
    {
    }

    // The base lines up to `until`, which neither side changed.
    void base_until(std::size_t until)
    {
        for (; base_pos_ < until; ++base_pos_) {
            ours_at_[ours_pos_++] = out_.size();
            out_.push_back(base_.lines[base_pos_]);
        }
    }

    void ours(const Hunk& h)
    {
        base_until(h.begin);
        for (std::size_t j = h.from; j < h.to; ++j) {
            ours_at_[j] = out_.size();
            out_.push_back(ours_.lines[j]);
        }
        ours_pos_ = h.to;
        base_pos_ = h.end;
    }

    void theirs(const Hunk& h)
    {
        base_until(h.begin);
        // Ours kept these base lines; they stand where their replacement begins.
        for (std::size_t i = h.begin; i < h.end; ++i)
            ours_at_[ours_pos_++] = out_.size();
        theirs_lines(h);
        base_pos_ = h.end;
    }

    void theirs_lines(const Hunk& h)
    {
        for (std::size_t j = h.from; j < h.to; ++j)
            out_.push_back(theirs_.lines[j]);
    }

    LineMerge finish(bool conflicted)
    {
        base_until(base_.lines.size());
        LineMerge merged;
        merged.conflicted = conflicted;
        const bool final_newline =
            ours_.final_newline == base_.final_newline ? theirs_.final_newline : ours_.final_newline;
        for (std::size_t i = 0; i < out_.size(); ++i) {
            if (i > 0) merged.text += '\n';
            merged.text += out_[i];
        }
        if (final_newline && !out_.empty()) merged.text += '\n';
        merged.ours_lines = std::move(ours_at_);
        // The line after a final "\n" of ours, or the one line of an empty text.
        if (ours_.final_newline || ours_.lines.empty())
            merged.ours_lines.push_back(ours_.lines.empty() ? 0
                                        : final_newline     ? out_.size()
                                                            : out_.size() - 1);
        return merged;
    }

private:
    const Lines& base_;
    const Lines& ours_;
    const Lines& theirs_;
    std::vector<std::string_view> out_;
    std::vector<std::size_t> ours_at_;
    std::size_t base_pos_ = 0, ours_pos_ = 0;
};

} // namespace

LineMerge merge_lines(std::string_view base_text, std::string_view ours_text, std::string_view theirs_text)
{
    const Lines base = split(base_text), ours = split(ours_text), theirs = split(theirs_text);
    const std::vector<Hunk> ours_hunks = hunks(base, ours), theirs_hunks = hunks(base, theirs);
    Builder out(base, ours, theirs);
    bool conflicted = false;
    std::size_t oi = 0, ti = 0;
    while (oi < ours_hunks.size() || ti < theirs_hunks.size()) {
        if (ti == theirs_hunks.size()) {
            out.ours(ours_hunks[oi++]);
            continue;
        }
        if (oi == ours_hunks.size()) {
            out.theirs(theirs_hunks[ti++]);
            continue;
        }
        const Hunk& o = ours_hunks[oi];
        const Hunk& t = theirs_hunks[ti];
        if (!meet(o.begin, o.end, t)) {
            // In base order; an insertion before a change that begins where it stands.
            if (o.begin < t.begin || (o.begin == t.begin && o.insertion())) {
                out.ours(o);
                ++oi;
            } else {
                out.theirs(t);
                ++ti;
            }
            continue;
        }
        const bool same_change = same_lines(ours, o.from, o.to, theirs, t.from, t.to);
        if (o.insertion() && t.insertion()) {
            // Two insertions at one place: both, ours first (once when they are the same).
            out.ours(o);
            if (!same_change) out.theirs_lines(t);
            ++oi;
            ++ti;
            continue;
        }
        if (o.begin == t.begin && o.end == t.end && same_change) {
            out.ours(o);
            ++oi;
            ++ti;
            continue;
        }
        // Both sides changed these lines: every change of either side that touches them joins,
        // and ours stands for the whole run.
        std::size_t begin = std::min(o.begin, t.begin), end = std::max(o.end, t.end);
        const std::size_t first_ours = oi;
        ++oi;
        ++ti;
        for (bool grown = true; grown;) {
            grown = false;
            if (oi < ours_hunks.size() && meet(begin, end, ours_hunks[oi])) {
                end = std::max(end, ours_hunks[oi++].end);
                grown = true;
            }
            if (ti < theirs_hunks.size() && meet(begin, end, theirs_hunks[ti])) {
                end = std::max(end, theirs_hunks[ti++].end);
                grown = true;
            }
        }
        out.base_until(begin);
        for (std::size_t k = first_ours; k < oi; ++k)
            out.ours(ours_hunks[k]);
        out.base_until(end);
        conflicted = true;
    }
    return out.finish(conflicted);
}

ValueMerge merge_value(std::string_view base, std::string_view ours, std::string_view theirs)
{
    if (ours == base) return ValueMerge{std::string(theirs), false};
    return ValueMerge{std::string(ours), theirs != base && theirs != ours};
}

} // namespace tesmora::analysis
