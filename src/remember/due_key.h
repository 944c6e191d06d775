#pragma once
// Due texts ordered and read without writing them: the first sixteen bytes of a text
// ("YYYY-MM-DDTHH:MM" fills them) as two numbers, read big-endian with zeros past its end.

#include "remember/date_finder.h"
#include "remember/due_dates.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmora::remember {

struct DueKey
{
    uint64_t head = 0;
    uint64_t tail = 0;
    // The text is these bytes alone: at most sixteen, none of them a zero. Two whole keys are equal
    // when their texts are.
    bool whole = true;
};

DueKey due_key(std::string_view due);
// The key of due_text(due), without writing the text.
DueKey due_key(const FoundDue& due);

// How the keys' texts compare, when their keys tell: negative, positive, or zero when the texts
// are the same. Answers nothing when the texts must be read (keys equal, one of them not whole).
inline std::optional<int> compare_due_keys(const DueKey& a, const DueKey& b)
{
    if (a.head != b.head) return a.head < b.head ? -1 : 1;
    if (a.tail != b.tail) return a.tail < b.tail ? -1 : 1;
    if (a.whole && b.whole) return 0;
    return std::nullopt;
}

// parse_due_date(due_text(due)), without writing the text for a year of four digits.
std::optional<DueDate> due_date(const FoundDue& due);

} // namespace tesmora::remember
