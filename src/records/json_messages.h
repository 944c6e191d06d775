#pragma once
// The wording of record decoding errors, shared by every reader so that the same fault reads the
// same wherever the JSON came from. A found value is named "null", "boolean `true`",
// "integer `5`", "floating point `1.5`", "string \"x\"", "sequence" or "map".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tesmora::records::json_messages {

// A 64-bit float as the messages show it: the shortest text that reads back, never in exponent
// form, ".0" added to a whole number ("255.0", "1e-7" as "0.0000001").
std::string float_text(double value);

std::string found_bool(bool value);
std::string found_integer(uint64_t value);
std::string found_integer(int64_t value);
std::string found_float(double value);
std::string found_string(std::string_view value);
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";

std::string invalid_type(std::string_view found, std::string_view expecting);
std::string invalid_value(std::string_view found, std::string_view expecting);
std::string invalid_length(std::size_t length, std::string_view expecting);
std::string missing_field(std::string_view field);
std::string duplicate_field(std::string_view field);

} // namespace tesmora::records::json_messages
