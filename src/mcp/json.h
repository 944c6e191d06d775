#pragma once
// The JSON values of the MCP wire and of the client configurations: objects keep the order in which
// their keys were read or inserted, since that order is part of what other programs see.

#include <nlohmann/json.hpp>

#include <string>

namespace tesmora::mcp {

using Json = nlohmann::ordered_json;

// One line: no white space between tokens. Only the quotation mark, the reverse solidus and control
// characters are escaped; other text stays UTF-8 as it is (ill-formed bytes become U+FFFD).
std::string compact_json(const Json& value);

// Two spaces of indentation per level, one member or element a line, ": " after each key, no line
// break before the first bracket or after the last.
std::string pretty_json(const Json& value);

} // namespace tesmora::mcp
