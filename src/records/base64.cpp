/*
 * Encodes and decodes Base64 with OpenSSL's block functions. Decoding checks length, symbols and
 * spare bits itself before it calls OpenSSL, whose decoder is more lenient, for example about
 * surrounding white space. The lookup table behind these checks is built at compile time from the
 * alphabet.
 */
#include "records/base64.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <cstdint>

namespace tesmora::records {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> make_values()
{
    std::array<int8_t, 256> values{};
    // -1 marks a byte outside the alphabet; "=" is one of them, so padding has to be split off
    // before the symbols are checked.
    values.fill(-1);
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    return values;
}

constexpr auto symbol_values = make_values();

} // namespace

std::string base64_encode(std::string_view bytes)
{
    // Every started group of three bytes takes four symbols: 4 bytes give 4 * (6 / 3) = 8.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    // EVP_EncodeBlock writes one unbroken line and a terminating NUL beyond the returned length.
    std::string buffer(out.size() + 1, '\0');
    int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(buffer.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    buffer.resize(static_cast<std::size_t>(written));
    return buffer;
}

Result<std::string> base64_decode(std::string_view text)
{
    if (text.size() % 4 != 0) return fail(fmt::format("invalid base64 length {}", text.size()));
    std::size_t padding = 0;
    // Two "=" at most count as padding. In "A===" the third stays among the symbols and the loop
    // below refuses it.
    if (!text.empty() && text.back() == '=')
        padding = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    std::size_t symbols = text.size() - padding;
    for (std::size_t i = 0; i < symbols; ++i) {
        if (symbol_values[static_cast<unsigned char>(text[i])] < 0) {
            return fail(
                fmt::format("invalid base64 symbol {} at offset {}", static_cast<unsigned char>(text[i]), i));
        }
    }
    if (padding > 0) {
        // The bits of the last symbol that fall beyond the last byte must be zero.
        // Every symbol was checked above: its value is within 0..63.
        const unsigned last =
            static_cast<unsigned char>(symbol_values[static_cast<unsigned char>(text[symbols - 1])]);
        // Two "=" leave 4 spare bits, one leaves 2. "QQ==" passes, as Q is 16 and 16 & 0x0f is 0;
        // "QR==" fails, as R is 17.
        const unsigned spare_mask = padding == 2 ? 0x0f : 0x03;
        if ((last & spare_mask) != 0)
            return fail(fmt::format("invalid base64 last symbol at offset {}", symbols - 1));
    }
    std::string out(text.size() / 4 * 3, '\0');
    if (text.empty()) return out;
    int decoded =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (decoded < 0) return fail("invalid base64");
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives 3, and taking off the padding of
    // 2 leaves the 1 real byte.
    out.resize(static_cast<std::size_t>(decoded) - padding);
    return out;
}

} // namespace tesmora::records
