/*
 * Hashes a text with OpenSSL's SHA-256 and writes the first bytes as hex, the high half of each
 * byte first.
 */
#include "secrets/digest.h"

#include <openssl/evp.h>

#include <array>

namespace tesmora::secrets {

namespace {

// Digests are compared whole with those kept in a note, so another length would match none of
// them.
constexpr std::size_t digest_bytes = 8;

} // namespace

void append_hex_prefix(std::string& out, std::span<const unsigned char> bytes, std::size_t n)
{
    constexpr std::string_view digits = "0123456789abcdef";
    for (unsigned char b : bytes.first(std::min(n, bytes.size()))) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
}

std::string short_digest(std::string_view text)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> hash{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), hash.data(), &length, EVP_sha256(), nullptr) != 1) {
        // On failure the result is an empty string.
        length = 0;
    }
    std::string out;
    out.reserve(2 * digest_bytes);
    append_hex_prefix(out, std::span<const unsigned char>(hash.data(), length), digest_bytes);
    return out;
}

} // namespace tesmora::secrets
