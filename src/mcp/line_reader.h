#pragma once
// The input side of the server: one line at a time, checked to be UTF-8, up to a bound that still
// carries the largest note the store takes.

#include "error/result.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::mcp {

// The store keeps a text of up to SQLite's length limit, 1,000,000,000 bytes; a line of this length
// carries such a body with room for the request around it and the escapes of its quotation marks
// and line ends.
inline constexpr std::size_t max_line_bytes = std::size_t{1} << 30;

struct Line
{
    std::string text;
    // The line was longer than the bound: it was read to its end and dropped, `text` is empty.
    bool too_long = false;
};

class LineReader
{
public:
    explicit LineReader(std::FILE* in, std::size_t max_bytes = max_line_bytes)
        : in_(in), max_bytes_(max_bytes)
    {
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its "\n" and one "\r" before it; a last line without "\n" counts. None
    // at the end of input. Fails on a read error or a line whose bytes are not UTF-8.
    Result<std::optional<Line>> next();

private:
    std::FILE* in_;
    std::size_t max_bytes_;
};

} // namespace tesmora::mcp
