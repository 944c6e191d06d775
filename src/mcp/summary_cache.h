#pragma once
// The server's memory of the note summaries it wrote, kept from one call to the next: a search
// that finds again a note it showed before takes the summary it wrote then, as long as the note's
// row still holds the same revision. Every write of a note, by this process or any other, gives it
// a new revision, and the revision is read with the row in the search's own read transaction: a
// summary is never served for a note written since.

#include "records/records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tesmora::mcp {

class SummaryCache
{
public:
    // What the cache may hold before a new call empties it.
    static constexpr std::size_t max_bytes = 32u << 20;

    // Called before each search: empties the cache when it has grown past max_bytes. Within one
    // search the texts held stay where they are.
    void make_room();
    // Whether the cache holds the summary of that revision of the note of that id in that row.
    bool holds(int64_t rowid, std::string_view id, int64_t rev) const;
    // The summary held for the row (holds said so).
    const std::string& text(int64_t rowid) const;
    // Keeps `text` as the summary of that revision of the note in that row, in place of the one
    // held; returns it.
    const std::string& keep(int64_t rowid, const records::Note& note, int64_t rev, std::string text);

private:
    struct Entry
    {
        std::string id;
        int64_t rev = 0;
        std::string text;
    };
    std::unordered_map<int64_t, Entry> entries_;
    std::size_t bytes_ = 0;
};

} // namespace tesmora::mcp
