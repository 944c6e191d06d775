#pragma once
// Parsing of outside JSON files. The nesting depth is bounded so that no later walk over the value
// can recurse without limit.

#include "error/result.h"

#include <nlohmann/json_fwd.hpp>

#include <string_view>

namespace tesmora::import {

// Deeper documents are refused before they are parsed.
inline constexpr int max_json_depth = 256;

// Parses a whole JSON text (only white space may follow the value). The error is the reader's
// message, or a nesting-depth error.
Result<nlohmann::json> parse_json_document(std::string_view bytes);

} // namespace tesmora::import
