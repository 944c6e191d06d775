#include "mcp/line_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tesmora::mcp {

LineReader::~LineReader()
{
    std::free(buffer_);
}

Result<std::optional<std::string>> LineReader::next()
{
    errno = 0;
    ssize_t n = ::getline(&buffer_, &capacity_, in_);
    if (n < 0) {
        // A failure that is no end of input (a read error, or a line too long for the memory).
        if (!std::feof(in_)) {
            int error = errno != 0 ? errno : EIO;
            std::clearerr(in_);
            return fail(std::string("lecture impossible / read failed: ") + std::strerror(error));
        }
        return std::optional<std::string>();
    }
    std::string_view line(buffer_, static_cast<std::size_t>(n));
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if (!is_valid_utf8(line)) return fail("stream did not contain valid UTF-8");
    return std::optional<std::string>(std::string(line));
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
