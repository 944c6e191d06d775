#pragma once
// The encrypted form of one sync payload: Base64 of nonce (12 bytes) || AES-256-GCM ciphertext ||
// tag (16 bytes), under the key derived from the sync code, with no associated data.

#include "error/result.h"
#include "sync/sync_code.h"

#include <string>
#include <string_view>

namespace tesmora::sync {

Result<std::string> encrypt_blob(const SyncCode& code, std::string_view plaintext);
// "short blob" below 28 decoded bytes, "mauvais code" when authentication fails (another code, or
// altered data), the Base64 decoder's message for a text that is not strict Base64.
Result<std::string> decrypt_blob(const SyncCode& code, std::string_view blob);

} // namespace tesmora::sync
