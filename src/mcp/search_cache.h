#pragma once
// What the server remembers of its searches from one call to the next, by note revision: the
// pretty text of the summary it wrote for each note it showed, and, for each of its last few
// queries, which notes that query kept. Every write of a note, by this process or any other, gives
// it a new revision, read with the row in the search's own read transaction: nothing remembered of
// a revision is ever used for a note written since (see store::SearchMemory).

#include "store/store.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::mcp {

class SearchCache
{
public:
    // What the summaries may take before a new search empties them; how many queries are
    // remembered, the rows (up to this rowid) whose decisions are, and the longest walk.
    static constexpr std::size_t max_summary_bytes = 32u << 20;
    static constexpr std::size_t max_queries = 4;
    static constexpr int64_t max_decided_rowid = int64_t{1} << 20;
    static constexpr std::size_t max_walk = std::size_t{1} << 18;

    // The memory of a search of `query` (a text naming the query and its rule exactly): what the
    // last searches of it decided, and the summaries held. Called before each search, it empties
    // what has grown past its bounds; within one search the texts held stay where they are.
    store::SearchMemory& memory_of(const std::string& query);

    // The summary held for the row (the memory said it holds it).
    const std::string& text(int64_t rowid) const;
    // Keeps `text` as the summary of that revision of the note in that row, in place of the one
    // held; returns it.
    const std::string& keep(int64_t rowid, int64_t rev, std::string text);

private:
    struct Summary
    {
        int64_t rev = 0;
        std::string text;
    };
    // What the searches of one query left. The decisions by rowid, each the revision decided, made
    // negative when the note was not kept (0: none): rows are numbered from 1 up, and a search
    // that reads every note decides about all of them.
    struct Search
    {
        std::vector<int64_t> decisions;
        std::size_t decided = 0;
        std::optional<store::RememberedWalk> walk;
    };

    class Memory final : public store::SearchMemory
    {
    public:
        Memory(SearchCache& cache, Search& search) : cache_(cache), search_(search) {}
        std::optional<bool> kept(int64_t rowid, int64_t rev) const override;
        void remember(int64_t rowid, int64_t rev, bool kept) override;
        bool holds(int64_t rowid, int64_t rev) const override;
        std::size_t remembered() const override { return search_.decided; }
        const store::RememberedWalk* walk() const override { return search_.walk ? &*search_.walk : nullptr; }
        void remember_walk(store::RememberedWalk walk) override;

    private:
        SearchCache& cache_;
        Search& search_;
    };

    std::unordered_map<int64_t, Summary> summaries_;
    std::size_t summary_bytes_ = 0;
    // The last queries searched, the latest first.
    std::list<std::pair<std::string, Search>> queries_;
    std::optional<Memory> memory_;
};

} // namespace tesmora::mcp
