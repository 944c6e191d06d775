#pragma once
// The sync code: the one secret that every device of a user shares. The key that encrypts records,
// the vault id that names the server's paths and the beacon id that marks discovery datagrams are
// all derived from it on the spot; nothing caches them, so a code saved or cleared by another thread
// or process takes effect at the next use.

#include "error/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// 120 random bits.
struct SyncCode
{
    std::array<uint8_t, 15> bytes{};

    bool operator==(const SyncCode&) const = default;
};

using SyncKey = std::array<uint8_t, 32>;

// Stops the process with "random" when the system's random source fails.
SyncCode new_sync_code();
// 24 Crockford Base32 symbols in six groups of four joined by "-" (29 characters).
std::string format_sync_code(const SyncCode& code);
// Accepts what format_sync_code writes, in any case, with or without dashes and white space,
// I and L read as 1 and O as 0, everything from the first "@" ignored.
Result<SyncCode> parse_sync_code(std::string_view text);

SyncKey derive_sync_key(const SyncCode& code);
// 64 lower-case hex digits each.
std::string vault_id(const SyncCode& code);
std::string beacon_id(const SyncCode& code);

// None when the `sync_code` setting is missing, empty or not a valid code.
std::optional<SyncCode> load_sync_code(const store::Store& store);
Result<void> save_sync_code(store::Store& store, const SyncCode& code);
Result<void> clear_sync_code(store::Store& store);

// This device's 12 hex digits, made and stored on first use. When storing fails the fresh id is
// returned all the same.
std::string ensure_device_id(store::Store& store);

} // namespace tesmora::sync
