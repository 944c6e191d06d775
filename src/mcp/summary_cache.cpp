/*
 * Holds summary texts by note row along with a running byte count; make_room drops everything at
 * once, and only when called, so keep may pass the bound during a search.
 */
#include "mcp/summary_cache.h"

namespace tesmora::mcp {

void SummaryCache::make_room()
{
    if (bytes_ <= max_bytes) return;
    entries_.clear();
    bytes_ = 0;
}

bool SummaryCache::holds(int64_t rowid, std::string_view id, int64_t rev) const
{
    const auto entry = entries_.find(rowid);
    return entry != entries_.end() && entry->second.rev == rev && entry->second.id == id;
}

const std::string& SummaryCache::text(int64_t rowid) const
{
    return entries_.at(rowid).text;
}

const std::string& SummaryCache::keep(int64_t rowid, const records::Note& note, int64_t rev, std::string text)
{
    Entry& entry = entries_[rowid];
    // A new row has an empty entry, so nothing is subtracted.
    bytes_ -= entry.id.size() + entry.text.size();
    entry.id = note.id;
    entry.rev = rev;
    entry.text = std::move(text);
    bytes_ += entry.id.size() + entry.text.size();
    return entry.text;
}

} // namespace tesmora::mcp
