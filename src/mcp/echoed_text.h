#pragma once
// A text of the request quoted back in an error: whole when short, else its first bytes and "…",
// so that a hostile name never makes a reply as long as the request.

#include <cstddef>
#include <string>
#include <string_view>

namespace tesmora::mcp {

inline constexpr std::size_t max_echoed_bytes = 64;

// The text cut at a character boundary at most max_echoed_bytes in, with "…" when cut.
std::string echoed_text(std::string_view text);

} // namespace tesmora::mcp
