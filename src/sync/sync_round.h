#pragma once
// One sync round: every known peer in turn is asked who it is, its changes since the last pull are
// pulled and applied, and this device's changes since the last push are pushed to it. Progress is
// kept per peer device (`sync_cursor:{id}`, `sync_pushed:{id}`), so a peer that changes address
// goes on where it stopped.

#include "error/result.h"
#include "sync/sync_code.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// A peer that was tried and not reached, and why, in one line of text.
struct PeerFailure
{
    std::string address;
    std::string reason;

    bool operator==(const PeerFailure&) const = default;
};

struct SyncReport
{
    std::size_t peers = 0;             // addresses tried
    std::size_t reached = 0;           // peers whose whole exchange succeeded
    std::size_t received = 0;          // records written by the pulls of the reached peers
    std::vector<std::string> skipped;  // digests of the pulled records that could not be applied
    std::vector<PeerFailure> failures; // one for each peer tried and not reached, in order
};

struct RoundOptions
{
    std::chrono::milliseconds connect_timeout{4000};
    std::chrono::milliseconds request_timeout{60000};
    // Pages pulled from, and batches pushed to, one peer in one round; the rest waits for the next
    // round, so no peer can hold a round for ever.
    std::size_t max_pages = 500;
    // The largest push body the peer's server takes (the same bound as this device's server).
    std::size_t max_push_body = 16 * 1024 * 1024;
    // Raised to abandon the round (the service is stopping).
    const std::atomic<bool>* cancel = nullptr;
};

// Fails with "pas de synchro configurée" when no sync code is stored; a peer's failure is no error
// of the round but one of its `failures`. A peer counts as reached only when its `hello` names a
// device and every page it gave was a well-formed list of records. The addresses are the discovered ones,
// then the stored ones not among them.
Result<SyncReport> sync_with_peers(store::Store& store, const std::vector<std::string>& discovered,
                                   const RoundOptions& options = {});

} // namespace tesmora::sync
