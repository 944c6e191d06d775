#include "import/utf8_bytes.h"

#include "analysis/unicode.h"
#include "platform/utf8_text.h"

#include <cstdint>

namespace tesmora::import {

void append_utf8(std::string& out, char32_t c)
{
    const auto v = static_cast<uint32_t>(c);
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (v >> 18));
        out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
}

std::string utf8_text(std::string_view bytes)
{
    if (analysis::is_valid_utf8(bytes)) return std::string(bytes);
    return platform::utf8_lossy(bytes);
}

} // namespace tesmora::import
