/*
 * Encrypts text under a key derived from the sync code, and decrypts it again, with AES-256 in GCM
 * mode. The sealed form is nonce, ciphertext and tag in that order, written as base64. Both
 * functions must agree on this layout and on the key derivation, or nothing sealed by one opens
 * with the other.
 */
#include "sync/blob.h"

#include "records/base64.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace tesmora::sync {

namespace {

constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

// Lets the context be freed on each return path, early failures included.
struct CipherFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

const unsigned char* bytes_of(std::string_view s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

unsigned char* bytes_of(std::string& s)
{
    return reinterpret_cast<unsigned char*>(s.data());
}

} // namespace

Result<std::string> encrypt_blob(const SyncCode& code, std::string_view plaintext)
{
    // OpenSSL takes lengths as int. The margin of 64 covers the 28 bytes of nonce and tag, so the
    // sealed size stays within the INT_MAX limit that decrypt_blob checks.
    if (plaintext.size() > static_cast<std::size_t>(INT_MAX - 64)) return fail("encrypt");
    std::string sealed(nonce_size + plaintext.size() + tag_size, '\0');
    // Drawn afresh for each blob: GCM loses its protection if a nonce repeats under the same key.
    if (RAND_bytes(bytes_of(sealed), static_cast<int>(nonce_size)) != 1) return fail("random");

    SyncKey key = derive_sync_key(code);
    Cipher ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int final_written = 0;
    // The order matters: cipher first, then the nonce length, then key and nonce, and the tag can
    // be read only after the final step. The chain stops at the first failure, a null context
    // included.
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes_of(sealed)) == 1 &&
        EVP_EncryptUpdate(ctx.get(), bytes_of(sealed) + nonce_size, &written, bytes_of(plaintext),
                          static_cast<int>(plaintext.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), bytes_of(sealed) + nonce_size + written, &final_written) == 1 &&
        static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written) == plaintext.size() &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size),
                            bytes_of(sealed) + nonce_size + plaintext.size()) == 1;
    if (!ok) return fail("encrypt");
    return records::base64_encode(sealed);
}

Result<std::string> decrypt_blob(const SyncCode& code, std::string_view blob)
{
    auto sealed = records::base64_decode(blob);
    if (!sealed) return fail(sealed.error());
    // Exactly 28 bytes is still valid and stands for an empty plaintext.
    if (sealed->size() < nonce_size + tag_size) return fail("short blob");
    if (sealed->size() > static_cast<std::size_t>(INT_MAX)) return fail("mauvais code");
    std::string_view all(*sealed);
    std::string_view nonce = all.substr(0, nonce_size);
    // With 128 sealed bytes, the ciphertext is the 100 bytes from offset 12 and the tag is the
    // last 16.
    std::string_view ciphertext = all.substr(nonce_size, all.size() - nonce_size - tag_size);
    std::string tag(all.substr(all.size() - tag_size));

    SyncKey key = derive_sync_key(code);
    Cipher ctx(EVP_CIPHER_CTX_new());
    std::string plaintext(ciphertext.size(), '\0');
    int written = 0;
    int final_written = 0;
    // The expected tag is handed over here because the final step compares against it. A failure
    // here gives the same message as a wrong tag.
    bool ready =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), bytes_of(nonce)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), bytes_of(plaintext), &written, bytes_of(ciphertext),
                          static_cast<int>(ciphertext.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size), tag.data()) == 1;
    if (!ready) return fail("mauvais code");
    // The final step checks the tag; before it the plaintext is not to be trusted.
    if (EVP_DecryptFinal_ex(ctx.get(), bytes_of(plaintext) + written, &final_written) != 1)
        return fail("mauvais code");
    plaintext.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(final_written));
    return plaintext;
}

} // namespace tesmora::sync
