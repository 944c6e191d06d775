#pragma once
// Whole decimal numbers as dates, times and point marks write them: an optional sign, then one or
// more ASCII digits and nothing else. A value that does not fit the type is no number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmora::remember {

// A leading "+" is accepted.
std::optional<uint32_t> read_u32(std::string_view text);
// A leading "+" or "-" is accepted.
std::optional<int32_t> read_i32(std::string_view text);
std::optional<int64_t> read_i64(std::string_view text);

} // namespace tesmora::remember
