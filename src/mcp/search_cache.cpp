/*
 * Remembers, between searches, which rows a query kept or refused at which revision, and the
 * summary text made for each row. A search starts with memory_of, whose Memory answers the store's
 * questions; the caller then takes each summary from text or hands a new one to keep. Decisions
 * belong to one query, while summaries are shared by all of them.
 */
#include "mcp/search_cache.h"

#include <algorithm>
#include <utility>

namespace tesmora::mcp {

// Moves the query to the front of the list, so the one dropped when there are too many is the
// least recently used. The Memory returned replaces the previous one: a reference from an earlier
// call must no longer be used.
store::SearchMemory& SearchCache::memory_of(const std::string& query)
{
    // Emptied only here, between searches, because callers hold references to the texts during
    // one; a single search may therefore pass the bound.
    if (summary_bytes_ > max_summary_bytes) {
        summaries_.clear();
        summary_bytes_ = 0;
    }
    auto searched = queries_.begin();
    while (searched != queries_.end() && searched->first != query)
        ++searched;
    if (searched == queries_.end()) {
        queries_.emplace_front(query, Search());
        if (queries_.size() > max_queries) queries_.pop_back();
    } else {
        queries_.splice(queries_.begin(), queries_, searched);
    }
    memory_.emplace(*this, queries_.front().second);
    return *memory_;
}

const std::string& SearchCache::text(int64_t rowid) const
{
    // The revision is not checked here: the caller must know from the search that the summary is
    // current.
    return summaries_.at(rowid).text;
}

const std::string& SearchCache::keep(int64_t rowid, int64_t rev, std::string text)
{
    Summary& summary = summaries_[rowid];
    // A new entry is empty and takes off nothing; replacing 300 bytes with 200 lowers the total by
    // 100.
    summary_bytes_ -= summary.text.size();
    summary.rev = rev;
    summary.text = std::move(text);
    summary_bytes_ += summary.text.size();
    return summary.text;
}

std::optional<bool> SearchCache::Memory::kept(int64_t rowid, int64_t rev) const
{
    if (rowid <= 0 || std::cmp_greater_equal(rowid, search_.decisions.size())) return std::nullopt;
    // The sign holds the answer: 7 means kept at revision 7, -7 refused at it, 0 undecided. Asked
    // about revision 8, either gives no answer.
    const int64_t decided = search_.decisions[static_cast<std::size_t>(rowid)];
    if (decided == rev) return true;
    if (decided == -rev) return false;
    return std::nullopt;
}

void SearchCache::Memory::remember(int64_t rowid, int64_t rev, bool kept)
{
    // A revision must be positive, since zero marks an empty slot and a minus sign a refusal.
    if (rowid <= 0 || rowid >= max_decided_rowid || rev <= 0) return;
    auto& decisions = search_.decisions;
    if (std::cmp_greater_equal(rowid, decisions.size()))
        decisions.resize(std::max(static_cast<std::size_t>(rowid) + 1, decisions.size() * 2), 0);
    int64_t& decided = decisions[static_cast<std::size_t>(rowid)];
    // Counts rows, not decisions: a new revision of a row already decided adds nothing.
    if (decided == 0) ++search_.decided;
    decided = kept ? rev : -rev;
}

void SearchCache::Memory::remember_walk(store::RememberedWalk walk)
{
    // A walk that is too long is not kept, and the earlier one goes too, so it cannot pass for the
    // latest.
    if (walk.notes.size() > max_walk) {
        search_.walk.reset();
        return;
    }
    search_.walk = std::move(walk);
}

bool SearchCache::Memory::holds(int64_t rowid, int64_t rev) const
{
    const auto summary = cache_.summaries_.find(rowid);
    return summary != cache_.summaries_.end() && summary->second.rev == rev;
}

} // namespace tesmora::mcp
