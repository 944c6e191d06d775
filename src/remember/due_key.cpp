/*
 * Packs a due text into two big-endian numbers, so that comparing the numbers orders texts as
 * comparing their bytes would. A FoundDue gets the same key by writing its digits into a stack
 * buffer, or through its text when the year is outside 0 to 9999. Both ways end in key_of_bytes
 * and rely on the same zero padding.
 */
#include "remember/due_key.h"

#include <algorithm>
#include <array>

namespace tesmora::remember {

namespace {

uint64_t big_endian(const char* bytes)
{
    uint64_t value = 0;
    // Without the cast, a byte of 0x80 or more could be sign-extended and set every higher bit.
    for (int i = 0; i < 8; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

DueKey key_of_bytes(const std::array<char, 16>& bytes, bool whole)
{
    return DueKey{big_endian(bytes.data()), big_endian(bytes.data() + 8), whole};
}

// Fills from the right, padding with zeros: 7 with a count of 2 gives "07". Digits beyond the
// count are dropped.
void put_digits(char* at, unsigned value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

} // namespace

DueKey due_key(std::string_view due)
{
    std::array<char, 16> bytes{};
    std::copy_n(due.begin(), std::min(due.size(), bytes.size()), bytes.begin());
    // A zero byte inside the text looks like padding: "a" and "a" plus a zero give equal numbers,
    // so only the first is whole.
    return key_of_bytes(bytes, due.size() <= bytes.size() && due.find('\0') == std::string_view::npos);
}

DueKey due_key(const FoundDue& due)
{
    const int year = static_cast<int>(due.date.year());
    // Years of more or fewer than four digits are written with a sign (format_date).
    if (year < 0 || year > 9999) return due_key(due_text(due));
    std::array<char, 16> bytes{};
    put_digits(bytes.data(), static_cast<unsigned>(year), 4);
    bytes[4] = '-';
    put_digits(bytes.data() + 5, static_cast<unsigned>(due.date.month()), 2);
    bytes[7] = '-';
    put_digits(bytes.data() + 8, static_cast<unsigned>(due.date.day()), 2);
    if (due.timed) {
        bytes[10] = 'T';
        put_digits(bytes.data() + 11, due.hour, 2);
        bytes[13] = ':';
        put_digits(bytes.data() + 14, due.minute, 2);
    }
    return key_of_bytes(bytes, true);
}

std::optional<DueDate> due_date(const FoundDue& due)
{
    const int year = static_cast<int>(due.date.year());
    if (year < 0 || year > 9999) return parse_due_date(due_text(due));
    if (!due.timed) return DueDate{DueDate::DateOnly{due.date}};
    return DueDate{DueDate::DateTime{due.date, due.hour, due.minute}};
}

} // namespace tesmora::remember
