#pragma once
// The input side of the server: one line at a time, checked to be UTF-8, up to a bound that still
// carries the largest note the store takes.

#include "error/result.h"
#include "records/note_limits.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::mcp {

// A line of this length carries the largest note the store takes however its writer escapes it:
// a client may write every character beyond ASCII as \uXXXX (six bytes for the two of "é", twelve
// for the four of an emoji), and a line end, a tab, a quotation mark or a reverse solidus as two.
// Three bytes of line per byte of note cover all of them, and one MiB more the request around it.
// Only the control characters that have no short escape take more, and a note made of them is no
// text.
inline constexpr std::size_t max_line_bytes = 3 * records::max_note_bytes + (std::size_t{1} << 20);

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
