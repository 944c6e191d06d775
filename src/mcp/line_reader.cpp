#include "mcp/line_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tesmora::mcp {

Result<std::optional<Line>> LineReader::next()
{
    Line line;
    bool ended = false;
    bool any = false;
    errno = 0;
    ::flockfile(in_);
    for (int c; (c = ::getc_unlocked(in_)) != EOF;) {
        any = true;
        if (c == '\n') {
            ended = true;
            break;
        }
        // Beyond the bound the rest of the line is read and dropped, so that the next line is
        // found where it begins.
        if (line.text.size() < max_bytes_) {
            line.text.push_back(static_cast<char>(c));
        } else {
            line.too_long = true;
        }
    }
    const bool failed = !ended && std::ferror(in_) != 0;
    ::funlockfile(in_);
    if (failed) {
        int error = errno != 0 ? errno : EIO;
        std::clearerr(in_);
        return fail(std::string("lecture impossible / read failed: ") + std::strerror(error));
    }
    if (!any) return std::optional<Line>();
    if (line.too_long) {
        line.text.clear();
        line.text.shrink_to_fit();
        return std::optional<Line>(std::move(line));
    }
    if (ended && line.text.ends_with('\r')) line.text.pop_back();
    if (!is_valid_utf8(line.text)) return fail("stream did not contain valid UTF-8");
    return std::optional<Line>(std::move(line));
}

bool is_valid_utf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < len) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (std::size_t i = 2; i < len; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
        }
        p += len;
    }
    return true;
}

} // namespace tesmora::mcp
