#pragma once
// The JSON values of the MCP wire and of the client configurations: objects keep the order in which
// their keys were read or inserted, since that order is part of what other programs see.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tesmora::mcp {

using Json = nlohmann::ordered_json;

// One line: no white space between tokens. Only the quotation mark, the reverse solidus and control
// characters are escaped; other text stays UTF-8 as it is (ill-formed bytes become U+FFFD).
std::string compact_json(const Json& value);

// Two spaces of indentation per level, one member or element a line, ": " after each key, no line
// break before the first bracket or after the last.
std::string pretty_json(const Json& value);

// The pretty text of `value` as an element of a list that pretty_json writes: its lines after the
// first indented by one level more. pretty_json_list joins such texts as pretty_json writes the
// list of their values.
std::string pretty_json_element(const Json& value);
std::string pretty_json_list(const std::vector<const std::string*>& elements);

} // namespace tesmora::mcp
