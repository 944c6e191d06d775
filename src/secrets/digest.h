#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tesmora::secrets {

// Lower-case hex of the first 8 bytes of SHA-256 of the text (16 characters): the key under which
// the user's answer about a secret is kept, and the fingerprint of a note's text.
std::string short_digest(std::string_view text);

// Appends the first n bytes (all of them when there are fewer) as two lower-case hex digits each.
void append_hex_prefix(std::string& out, std::span<const unsigned char> bytes, std::size_t n);

} // namespace tesmora::secrets
