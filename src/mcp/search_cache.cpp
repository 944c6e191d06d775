#include "mcp/search_cache.h"

namespace tesmora::mcp {

store::SearchMemory& SearchCache::memory_of(const std::string& query)
{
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
    Search& search = queries_.front().second;
    if (search.decisions.size() > max_decisions) search.decisions.clear();
    if (search.walk && search.walk->notes.size() > max_decisions) search.walk.reset();
    memory_.emplace(*this, search);
    return *memory_;
}

const std::string& SearchCache::text(int64_t rowid) const
{
    return summaries_.at(rowid).text;
}

const std::string& SearchCache::keep(int64_t rowid, int64_t rev, std::string text)
{
    Summary& summary = summaries_[rowid];
    summary_bytes_ -= summary.text.size();
    summary.rev = rev;
    summary.text = std::move(text);
    summary_bytes_ += summary.text.size();
    return summary.text;
}

std::optional<bool> SearchCache::Memory::kept(int64_t rowid, int64_t rev) const
{
    const auto decision = search_.decisions.find(rowid);
    if (decision == search_.decisions.end() || decision->second.rev != rev) return std::nullopt;
    return decision->second.kept;
}

void SearchCache::Memory::remember(int64_t rowid, int64_t rev, bool kept)
{
    search_.decisions[rowid] = {rev, kept};
}

bool SearchCache::Memory::holds(int64_t rowid, int64_t rev) const
{
    const auto summary = cache_.summaries_.find(rowid);
    return summary != cache_.summaries_.end() && summary->second.rev == rev;
}

} // namespace tesmora::mcp
