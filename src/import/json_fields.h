#pragma once
// How the JSON exports of other applications are read: a missing key or a value of another type
// takes a fallback, never an error.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmora::import {

// The member of an object; none for a missing key or when `value` is no object.
const nlohmann::json* json_member(const nlohmann::json& value, const char* key);
// The member when it is a JSON string, else the empty text.
std::string_view json_text(const nlohmann::json& value, const char* key);
// Whether the member is the boolean true.
bool json_true(const nlohmann::json& value, const char* key);
// The member when it is an integer that fits 64 signed bits.
std::optional<int64_t> json_integer(const nlohmann::json& value, const char* key);
// The member when it is an array.
const nlohmann::json* json_array(const nlohmann::json& value, const char* key);
// The member read as an RFC 3339 date-time, in milliseconds.
std::optional<int64_t> json_rfc3339(const nlohmann::json& value, const char* key);

} // namespace tesmora::import
