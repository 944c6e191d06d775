#pragma once
// The input side of the server: one line at a time, of any length, checked to be UTF-8.

#include "error/result.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::mcp {

class LineReader
{
public:
    explicit LineReader(std::FILE* in) : in_(in) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    // The next line without its "\n" and one "\r" before it; a last line without "\n" counts. None
    // at the end of input. Fails on a read error or a line whose bytes are not UTF-8.
    Result<std::optional<std::string>> next();

private:
    std::FILE* in_;
    char* buffer_ = nullptr;
    std::size_t capacity_ = 0;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

} // namespace tesmora::mcp
