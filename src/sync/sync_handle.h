#pragma once
// The shared handle of the running sync service: one mutex over the state that the user
// interface, the beacon listener and the worker share. The mutex is only ever held to read or
// write a few fields, never across the network, the store or a sleep.

#include "sync/beacon_socket.h"
#include "sync/discovery.h"
#include "sync/sync_server.h"
#include "sync/sync_status.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// Where and how often the service works. The defaults are the protocol's; tests give loopback
// addresses, ports of their own and short periods.
struct SyncOptions
{
    std::string bind_host = "0.0.0.0";
    uint16_t first_http_port = 47910;
    uint16_t http_port_count = 10;
    uint16_t beacon_port = 47900;
    BeaconDestination beacon_destination{};
    std::chrono::milliseconds tick{500};
    std::chrono::milliseconds beacon_period{10000};
    std::chrono::milliseconds round_period{20000};
    std::chrono::milliseconds peer_expiry{60000};
    std::chrono::milliseconds pair_refusal_delay{1000};
    std::chrono::milliseconds connect_timeout{4000};
    std::chrono::milliseconds request_timeout{60000};
    std::size_t max_push_body = push_body_limit;
};

struct SyncState
{
    SyncStatus status;
    DiscoveryTable peers;
    uint64_t received = 0; // records written by the worker's pulls
    uint16_t http_port = 0;
    bool sync_requested = true;
    // What the threads have done so far, each only ever growing: the worker's ticks handled and
    // rounds ended, and the datagrams the listener read (whether they counted or not).
    uint64_t ticks = 0;
    uint64_t rounds = 0;
    uint64_t datagrams = 0;
};

namespace detail {
struct SyncShared;
}

class SyncHandle
{
public:
    explicit SyncHandle(std::shared_ptr<detail::SyncShared> shared);

    // Records written by this device's pulls plus those written by peers' pushes; only grows.
    uint64_t changes_seen() const;
    SyncStatus status() const;
    // status().text()
    std::string status_text() const;
    // The worker runs a round at once (at its next tick).
    void request_sync() const;
    // Wakes the worker before its next due time, to look at what it was asked for.
    void wake_worker() const;
    // Tells the peers that local data changed: one beacon with `ch` set, from a fresh socket.
    // Does nothing without a sync code or a socket; never waits for a peer.
    void announce_change(store::Store& store) const;

    // Stops the threads and waits for them: a round under way is abandoned. The application
    // never needs it (the service lives as long as the process); it frees the ports and the
    // threads for whoever must shut down cleanly.
    void stop() const;

    // Runs `fn` on the state under the lock.
    void with_state(const std::function<void(SyncState&)>& fn) const;
    const SyncOptions& options() const;
    const std::atomic<bool>& stopping() const;
    ServerCounters& server_counters() const;
    // Sleeps `duration`, or less when the service stops or the worker is woken. False once it is
    // stopping.
    bool sleep_for(std::chrono::milliseconds duration) const;

private:
    std::shared_ptr<detail::SyncShared> shared_;
};

} // namespace tesmora::sync
