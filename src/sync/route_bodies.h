#pragma once
// The bodies of the sync routes as a device reads them from a peer: each reply has a bound that
// holds what its route can carry, refused before anything is parsed, and is read into exactly the
// values its route carries; anything else is refused with the reason.

#include "error/result.h"
#include "records/exchanged_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::sync {

// {"device":…,"push":…} is a few dozen bytes.
inline constexpr std::size_t hello_reply_limit = 4096;
// {"applied":…}.
inline constexpr std::size_t push_reply_limit = 4096;
// A page holds about 8 MiB of records plus the one that crossed that bound, which may be a whole
// picture that travels alone: the bound is that of the largest picture record, not of a push.
inline constexpr std::size_t changes_reply_limit = 256u * 1024 * 1024;

struct Hello
{
    std::string device; // never empty
    bool push = false;  // only for the JSON value true
    // The highest revision the peer's store holds, when it says (older peers do not).
    std::optional<int64_t> highest_rev;
};

// An object whose `device` is a non-empty text; `highest_rev` is read when it is a non-negative
// integer, other members are ignored.
Result<Hello> parse_hello(std::string_view body);

struct ChangesPage
{
    std::vector<records::Record> records;
    bool more = false;
};

// An object with a `records` list of records and an optional boolean `more`; `device` and other
// members are passed over. Read as the text goes: only the records are held, never a tree of the
// whole page.
Result<ChangesPage> parse_changes_page(std::string_view body);

// The `records` of a push body {"device":…,"records":[…]}, read as the text goes.
Result<std::vector<records::Record>> parse_push_records(std::string_view body);

// The number of records a peer's server says it wrote: {"applied": n}.
Result<uint64_t> parse_push_answer(std::string_view body);

} // namespace tesmora::sync
