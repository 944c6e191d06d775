#pragma once
// Pairing: a new device gets the sync code of an always-on device by typing its address and a
// short-lived six-digit code. The always-on side answers only the local computer and the address
// ranges of the Tailscale private network, slows wrong codes down and withdraws the offer after
// the fifth failed attempt.

#include "error/result.h"
#include "sync/request.h"
#include "sync/sync_code.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

struct PairCode
{
    std::string code;  // exactly 6 bytes
    int64_t until = 0; // milliseconds since the epoch
};

inline constexpr std::chrono::milliseconds pair_refusal_delay{1000};
inline constexpr std::size_t pair_body_limit = 4096;

// 127.0.0.0/8, 100.64.0.0/10, ::1 and fd7a:115c:a1e0::/48; an IPv4-mapped IPv6 address is judged
// by its IPv4 address. Anything that is not an IP address is refused.
bool is_pairing_source_allowed(std::string_view ip);

// The offer stored in `pair_code` and `pair_until`, when the code has 6 bytes and the end lies in
// the future.
std::optional<PairCode> load_active_pair_code(const store::Store& store);

std::string keep_digits(std::string_view text);

// The answer of the route /v1/jumeler, whatever the method. Every "code" refusal waits `delay`
// first, which also holds up every other request of the server and so slows guessing.
SyncReply handle_pair_request(store::Store& store, const SyncRequest& request,
                              std::chrono::milliseconds delay = pair_refusal_delay);

// The sync code in the pairing server's answer, or the refusal it gives (its "texte" when it has
// one, else "refusé"); "réponse illisible" for a body that is not JSON.
Result<SyncCode> read_pair_answer(long status, std::string_view body);

// Asks the server at `address` for the sync code with the typed pairing code, then stores the
// code and makes that address the only stored peer. The server is only asked, and only believed,
// at an address of the ranges the pairing route itself accepts. Errors are French texts for the
// user.
Result<void> pair_with_server(store::Store& store, std::string_view address, std::string_view typed_code);

} // namespace tesmora::sync
