/*
 * Makes, writes, reads and stores the sync code, and derives the key and the two ids from it.
 * format_sync_code and parse_sync_code are inverses that regroup the same 120 bits between bytes
 * and five-bit symbols, and the store holds the formatted text, so loading goes through the same
 * parser as typed input. The derived values are SHA-256 digests of a label followed by the code's
 * bytes, so devices agree on them only while labels, their order and the bit order stay unchanged.
 * When randomness or hashing fails, the process is aborted.
 */
#include "sync/sync_code.h"

#include "analysis/splitting.h"
#include "analysis/unicode.h"
#include "records/uuid.h"
#include "secrets/digest.h"
#include "store/store.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>

namespace tesmora::sync {

namespace {

// A symbol's position is its value, so the order is part of the format. I, L, O and U are absent;
// symbol_value maps the first three to digits and refuses U.
constexpr std::string_view crockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::size_t symbol_count = 24;

// The labels make the three derived values independent of each other.
constexpr std::string_view key_label = "tesmora-key-v1";
constexpr std::string_view vault_label = "tesmora-vault-v1";
constexpr std::string_view beacon_label = "tesmora-beacon-v1";
// Label and code are hashed with no separator between them. The different label lengths give
// inputs of 29, 31 and 32 bytes, so no two labels can ever produce the same input.
static_assert(key_label.size() == 14 && vault_label.size() == 16 && beacon_label.size() == 17);

std::array<uint8_t, 32> labelled_digest(std::string_view label, const SyncCode& code)
{
    std::array<uint8_t, 32> digest{};
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1 &&
              EVP_DigestUpdate(ctx, label.data(), label.size()) == 1 &&
              EVP_DigestUpdate(ctx, code.bytes.data(), code.bytes.size()) == 1 &&
              EVP_DigestFinal_ex(ctx, digest.data(), &length) == 1;
    // Reached on failure too, since the chain above stops at the first failing call; freeing a
    // null context does nothing.
    EVP_MD_CTX_free(ctx);
    if (!ok) {
        // Only an allocation failure inside OpenSSL gets here; a wrong key must never be used.
        std::fputs("sha256\n", stderr);
        std::abort();
    }
    return digest;
}

std::string hex(const std::array<uint8_t, 32>& bytes)
{
    std::string out;
    secrets::append_hex_prefix(out, bytes, bytes.size());
    return out;
}

// Expects letters already in upper case and returns -1 for anything that is not a symbol. The test
// against 0x80 comes before the narrowing cast, which would otherwise turn U+0141 into 0x41 and
// accept it as "A".
int symbol_value(char32_t c)
{
    if (c == 'I' || c == 'L') return 1;
    if (c == 'O') return 0;
    if (c < 0x80) {
        auto pos = crockford.find(static_cast<char>(c));
        if (pos != std::string_view::npos) return static_cast<int>(pos);
    }
    return -1;
}

} // namespace

SyncCode new_sync_code()
{
    SyncCode code;
    if (RAND_bytes(code.bytes.data(), static_cast<int>(code.bytes.size())) != 1) {
        std::fputs("random\n", stderr);
        std::abort();
    }
    return code;
}

std::string format_sync_code(const SyncCode& code)
{
    std::string symbols;
    symbols.reserve(symbol_count);
    // 120 bits, most significant first, in groups of five.
    uint32_t acc = 0;
    // Counts the low bits of acc not yet written; older bits above them are masked off or shifted
    // out. For bytes FF 00, the first gives 31 (Z) and leaves three bits, the second gives 28 (W)
    // and 0 and leaves one. 15 bytes make exactly 24 symbols, so nothing is left over and no
    // padding is needed.
    int bits = 0;
    for (uint8_t b : code.bytes) {
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            symbols += crockford[(acc >> bits) & 0x1F];
        }
    }
    std::string out;
    for (const std::string& group : analysis::chunk_sync_code(symbols, 4)) {
        if (!out.empty()) out += '-';
        out += group;
    }
    return out;
}

Result<SyncCode> parse_sync_code(std::string_view text)
{
    text = analysis::trim(text);
    if (auto at = text.find('@'); at != std::string_view::npos) text = text.substr(0, at);

    std::array<uint8_t, symbol_count> values{};
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        auto [c, len] = analysis::decode_at(text, pos);
        std::string_view written = text.substr(pos, len);
        pos += len;
        // Folding the case first lets "l" and "o" reach the look-alike rule as L and O.
        if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
        if (c == '-' || analysis::is_white_space(c)) continue;
        int value = symbol_value(c);
        if (value < 0) {
            // An ASCII character is shown in its folded form, so "u" is reported as "U";
            // undecodable bytes are replaced to keep the message valid UTF-8.
            std::string shown = c < 0x80                          ? std::string(1, static_cast<char>(c))
                                : c == analysis::replacement_char ? std::string("\uFFFD")
                                                                  : std::string(written);
            return fail(fmt::format("caractère invalide « {} »", shown));
        }
        // Past 24 symbols only the count matters, for the message.
        if (count < symbol_count) values[count] = static_cast<uint8_t>(value);
        ++count;
    }
    if (count != symbol_count)
        return fail(fmt::format("le code doit avoir 24 caractères (il en a {})", count));

    SyncCode code;
    uint32_t acc = 0;
    // The reverse regrouping: Z and W (31, 28) make ten bits, giving the byte FF and keeping two.
    // Exactly 24 values give 15 bytes, so the count check above is what keeps out within the
    // array.
    int bits = 0;
    std::size_t out = 0;
    for (uint8_t v : values) {
        acc = (acc << 5) | v;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            code.bytes[out++] = static_cast<uint8_t>((acc >> bits) & 0xFF);
        }
    }
    return code;
}

SyncKey derive_sync_key(const SyncCode& code)
{
    return labelled_digest(key_label, code);
}

std::string vault_id(const SyncCode& code)
{
    return hex(labelled_digest(vault_label, code));
}

std::string beacon_id(const SyncCode& code)
{
    return hex(labelled_digest(beacon_label, code));
}

std::optional<SyncCode> load_sync_code(const store::Store& store)
{
    auto text = store.meta_get("sync_code");
    if (!text || text->empty()) return std::nullopt;
    auto code = parse_sync_code(*text);
    if (!code) return std::nullopt;
    return *code;
}

Result<void> save_sync_code(store::Store& store, const SyncCode& code)
{
    return store.meta_set("sync_code", format_sync_code(code));
}

Result<void> clear_sync_code(store::Store& store)
{
    // An empty text stands for no code, which load_sync_code tests for.
    return store.meta_set("sync_code", "");
}

std::string ensure_device_id(store::Store& store)
{
    if (auto id = store.meta_get("device_id"); id && !id->empty()) return *id;
    std::string id;
    // Keeps the first 12 digits without dashes: 3f2a91c4-7b0e-... becomes 3f2a91c47b0e.
    for (char c : records::new_uuid()) {
        if (c != '-') id += c;
        if (id.size() == 12) break;
    }
    // An id that cannot be stored still names this answer; the next one tries to store a new id.
    (void)store.meta_set("device_id", id);
    return id;
}

} // namespace tesmora::sync
