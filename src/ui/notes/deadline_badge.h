#pragma once
// The number on the deadlines tab: the deadline items that are not done and fall due today or
// earlier. Counting reads every note's task lines and stored points, so the count is kept per note
// and only the notes that changed since are counted again: between two reloads, only the open note
// changes in place. A reload, a new day or five minutes (snoozes run out) count everything again.

#include "records/records.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
class Store;
}

namespace tesmora::ui::notes {

class DeadlineBadge
{
public:
    std::size_t count(const store::Store& store, const std::vector<store::Note>& notes,
                      uint64_t lists_generation);

private:
    void count_all(const store::Store& store, const std::vector<store::Note>& notes);

    struct Counted
    {
        int64_t modified = 0;
        std::size_t count = 0;
    };
    std::optional<uint64_t> generation_;
    std::chrono::year_month_day day_{};
    int64_t counted_at_ = 0;
    uint64_t fingerprint_ = 0;
    std::unordered_map<std::string, Counted> per_note_;
    std::size_t total_ = 0;
};

} // namespace tesmora::ui::notes
