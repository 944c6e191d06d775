#pragma once
// The date texts of other applications' exports, as milliseconds since the Unix epoch (UTC).

#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmora::import {

// An RFC 3339 date-time with offset ("2024-03-01T10:20:30.123+01:00"; 'T', 't' or a space between
// date and time), the fraction truncated to milliseconds. None when the text is not one.
std::optional<int64_t> parse_rfc3339_millis(std::string_view text);

// An ISO 8601 date ("2024-03-01", midnight UTC) or date-time as front matter writes it: 'T' or a
// space, hours and minutes, optional seconds and fraction, an optional offset ("Z", "+01:00",
// "+0100"); a time without offset is taken as UTC. None when the text is not one.
std::optional<int64_t> parse_iso_date_millis(std::string_view text);

// Evernote's "20130730T205204Z", taken as UTC. None when the text is not one.
std::optional<int64_t> parse_enex_time(std::string_view text);

} // namespace tesmora::import
