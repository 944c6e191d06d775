/*
 * Makes random UUIDs as text and checks whether a string has that shape. new_uuid fixes the
 * version and variant bits of 16 random bytes, then spells them in hex. is_uuid_text tests only
 * length, hyphens and digits, so it accepts other UUID versions too.
 */
#include "records/uuid.h"

#include <openssl/rand.h>

#include <array>
#include <random>

namespace tesmora::records {

namespace {

std::array<unsigned char, 16> random_bytes()
{
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        // OpenSSL could not seed itself; the kernel's source behind random_device still can.
        std::random_device device;
        for (auto& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    return bytes;
}

bool is_lower_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

std::string new_uuid()
{
    auto bytes = random_bytes();
    // The high half becomes 4, the version: 0xff turns into 0x4f.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    // The top two bits become 10, the variant: 0xff turns into 0xbf.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // These count bytes, not characters: four bytes make eight digits, hence position 8 in
        // is_uuid_text.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0f];
    }
    return out;
}

bool is_uuid_text(std::string_view id)
{
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? id[i] != '-' : !is_lower_hex(id[i])) return false;
    }
    return true;
}

} // namespace tesmora::records
