#include "ui/body/text_offsets.h"

#include <algorithm>

namespace tesmora::ui::body {

namespace {

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Code units a character takes, judged by its first byte: lead bytes of four-byte sequences need a
// surrogate pair. A stray continuation byte takes none (it belongs to the character before it).
int units_of(unsigned char byte)
{
    if (is_continuation(byte)) return 0;
    return byte >= 0xF0 ? 2 : 1;
}

} // namespace

std::size_t utf16_length(std::string_view text)
{
    std::size_t units = 0;
    for (unsigned char byte : text)
        units += static_cast<std::size_t>(units_of(byte));
    return units;
}

int utf16_position(std::string_view text, std::size_t byte)
{
    byte = std::min(byte, text.size());
    while (byte > 0 && byte < text.size() && is_continuation(static_cast<unsigned char>(text[byte])))
        --byte;
    return static_cast<int>(utf16_length(text.substr(0, byte)));
}

std::size_t byte_offset(std::string_view text, int position)
{
    if (position <= 0) return 0;
    int units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const int width = units_of(static_cast<unsigned char>(text[i]));
        if (units + width > position) break;
        units += width;
        ++i;
        while (i < text.size() && is_continuation(static_cast<unsigned char>(text[i])))
            ++i;
        if (units == position) break;
    }
    return i;
}

std::vector<int> utf16_positions(std::string_view text, const std::vector<std::size_t>& bytes)
{
    std::vector<int> out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    int units = 0;
    for (std::size_t wanted : bytes) {
        wanted = std::min(wanted, text.size());
        while (wanted > 0 && wanted < text.size() &&
               is_continuation(static_cast<unsigned char>(text[wanted])))
            --wanted;
        // Offsets are ascending, so the walk only moves forward.
        for (; at < wanted; ++at)
            units += units_of(static_cast<unsigned char>(text[at]));
        out.push_back(units);
    }
    return out;
}

} // namespace tesmora::ui::body
