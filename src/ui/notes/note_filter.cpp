#include "ui/notes/note_filter.h"

#include "analysis/unicode.h"

#include <algorithm>

namespace tesmora::ui::notes {

std::string search_query(std::string_view input)
{
    return analysis::to_lower(analysis::trim(input));
}

bool text_matches_query(std::string_view query, std::string_view title, std::string_view body)
{
    return query.empty() || analysis::lowered_contains(title, query) ||
           analysis::lowered_contains(body, query);
}

namespace {

bool folder_passes(const std::string& path, const std::string& folder)
{
    return folder == path ||
           (folder.size() > path.size() && folder.starts_with(path) && folder[path.size()] == '/');
}

// The notes whose texts the store is asked about at once: one read of the store for many notes,
// and few enough that a turn of the filtering stays short.
constexpr std::size_t asked_together = 128;

} // namespace

bool note_passes_filter(const lists::ListFilter& filter, const records::ListedNote& note)
{
    if (const std::string* tag = filter.hashtag()) return note.tags.contains(*tag);
    if (const std::string* path = filter.folder()) return folder_passes(*path, note.folder);
    return true;
}

std::optional<std::vector<std::size_t>> filter_note_list(const std::vector<records::ListedNote>& notes,
                                                         const lists::ListFilter& filter,
                                                         std::string_view query, const NoteListHelp& help)
{
    ListFiltering filtering(filter, std::string(query), help.within ? std::size_t{0} : notes.size(),
                            help.within ? std::optional<std::vector<std::size_t>>(*help.within)
                                        : std::nullopt);
    if (!filtering.run(notes, help, notes.size() + 1) || !filtering.done()) return std::nullopt;
    return filtering.passed();
}

ListFiltering::ListFiltering(lists::ListFilter filter, std::string query, std::size_t count,
                             std::optional<std::vector<std::size_t>> within,
                             std::optional<std::unordered_set<std::string>> candidates)
    : filter_(std::move(filter)), query_(std::move(query)), count_(count), within_(std::move(within)),
      candidates_(std::move(candidates))
{
}

bool ListFiltering::run(const std::vector<records::ListedNote>& notes, const NoteListHelp& help,
                        std::size_t enough, std::chrono::steady_clock::time_point until)
{
    const std::size_t target = passed_.size() + std::min(enough, notes.size() + 1);
    const std::unordered_set<std::string>* candidates = candidates_ ? &*candidates_ : help.candidates;
    // The notes of one batch that passed the filter and wait for the store's word on the query.
    // When the store cannot tell, the batch is left as if it had not been looked at.
    std::vector<std::size_t> asking;
    std::vector<const records::ListedNote*> asked;
    std::size_t batch_from = next_;
    std::size_t passed_at_batch = passed_.size();
    const auto settle = [&]() -> bool {
        if (!asking.empty()) {
            const auto holds = help.holding ? help.holding(query_, asked) : std::nullopt;
            if (!holds || holds->size() != asking.size()) {
                next_ = batch_from;
                passed_.resize(passed_at_batch);
                asking.clear();
                asked.clear();
                return false;
            }
            // The notes known before and those asked about are both in list order: merged, so are
            // the ones that pass.
            std::vector<std::size_t> holding;
            for (std::size_t k = 0; k < asking.size(); ++k) {
                if ((*holds)[k]) holding.push_back(asking[k]);
            }
            std::vector<std::size_t> merged;
            merged.reserve(passed_.size() + holding.size());
            std::merge(passed_.begin() + static_cast<std::ptrdiff_t>(passed_at_batch), passed_.end(),
                       holding.begin(), holding.end(), std::back_inserter(merged));
            passed_.resize(passed_at_batch);
            passed_.insert(passed_.end(), merged.begin(), merged.end());
            asking.clear();
            asked.clear();
        }
        batch_from = next_;
        passed_at_batch = passed_.size();
        return true;
    };
    for (std::size_t looked = 0; next_ < order_size(); ++looked) {
        if (passed_.size() + asking.size() >= target) {
            if (!settle()) return false;
            if (passed_.size() >= target) return true;
        }
        // The clock is read every few notes only: most notes cost far less than reading it.
        if (looked % 64 == 63 && std::chrono::steady_clock::now() >= until) break;
        const std::size_t i = position(next_++);
        if (i >= notes.size()) continue;
        const records::ListedNote& note = notes[i];
        if (candidates && !candidates->contains(note.id)) continue;
        if (!note_passes_filter(filter_, note)) continue;
        if (query_.empty()) {
            passed_.push_back(i);
            continue;
        }
        if (const auto before = help.known ? help.known(note) : std::nullopt) {
            if (*before) passed_.push_back(i);
            continue;
        }
        asking.push_back(i);
        asked.push_back(&note);
        if (asking.size() == asked_together) {
            if (!settle()) return false;
            // The store's answer takes longer than looking at many notes: the clock again.
            if (std::chrono::steady_clock::now() >= until) break;
        }
    }
    return settle();
}

std::vector<std::size_t> ListFiltering::may_pass() const
{
    std::vector<std::size_t> out = passed_;
    out.reserve(passed_.size() + (order_size() - next_));
    for (std::size_t k = next_; k < order_size(); ++k)
        out.push_back(position(k));
    return out;
}

} // namespace tesmora::ui::notes
