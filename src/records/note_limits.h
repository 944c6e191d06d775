#pragma once
// The size a note may have. Every way a note comes in (the window, an assistant, an import, a peer)
// refuses a larger one with the same words, and the store refuses to write one: a note this large is
// a pasted file or an attack, and every screen, search and merge pays for each byte of it.

#include <cstddef>
#include <string>

namespace tesmora::records {

// Title and body together, in bytes of UTF-8.
inline constexpr std::size_t max_note_bytes = std::size_t{16} << 20;

// The error for a note of `bytes` bytes, in both languages.
inline std::string note_too_large_message(std::size_t bytes)
{
    const auto mb = [](std::size_t n) { return std::to_string((n + (1u << 20) - 1) >> 20); };
    return "note trop grande (" + mb(bytes) + " Mo, au plus " + mb(max_note_bytes) +
           " Mo) / note too large (" + mb(bytes) + " MB, at most " + mb(max_note_bytes) + " MB)";
}

} // namespace tesmora::records
