#pragma once
// One line of the wire read into its JSON value. Each text of the line is moved into the value as
// the parser finishes it, never copied: a note's body sent whole costs the line and one text.

#include "mcp/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::mcp {

// Values nested deeper than this are refused as unparseable: writing the copied `id` back and
// freeing the value both recurse, and a hostile line must not exhaust the stack.
inline constexpr std::size_t max_nesting = 128;

struct Message
{
    Json value;
    // The text of the request's id exactly as the line held it (the value alone would not give it
    // back: a number beyond 64 bits, a fraction, an escape in a text). Empty without an id.
    std::string raw_id;
};

// None when the line is not exactly one JSON value, nests deeper than max_nesting, starts with a
// byte-order mark or holds a NUL byte.
std::optional<Message> parse_message(std::string_view line);

} // namespace tesmora::mcp
