/*
 * Runs sync in the background: an HTTP server thread answers peers, a listener thread waits for
 * beacons, and a worker thread sends beacons and runs the rounds. Starting binds the sockets,
 * records the HTTP port and launches the threads; copies of the handle then reach the same shared
 * block. News arrives as a change to the shared state followed by a wake of the worker, which
 * takes what it needs under the lock and talks to peers without it. Stopping raises one flag,
 * unblocks each thread in its own way, then joins them.
 */
#include "sync/sync_service.h"

#include "store/store.h"
#include "sync/beacon.h"
#include "sync/sync_code.h"
#include "sync/sync_round.h"

#include <condition_variable>
#include <ctime>

namespace tesmora::sync {

namespace detail {

struct SyncShared
{
    SyncOptions options;

    // Guards `state` only. The counters and `stopping` are read without it, and the worker's sleep
    // has its own mutex.
    mutable std::mutex mutex;
    SyncState state;
    ServerCounters server_counters;

    std::atomic<bool> stopping{false};
    std::mutex sleep_mutex;
    std::condition_variable wake;
    bool woken = false; // under sleep_mutex: the worker has work before its next due time

    // Set up by start_sync_service, taken apart by stop.
    std::unique_ptr<SyncServer> server;
    // True while no server thread runs, so that `stop` does not wait for a server that never
    // started.
    std::atomic<bool> server_done{true};
    std::unique_ptr<BeaconSocket> listener;
    std::vector<std::thread> threads;
    std::mutex threads_mutex;
};

} // namespace detail

SyncHandle::SyncHandle(std::shared_ptr<detail::SyncShared> shared) : shared_(std::move(shared)) {}

// Adds what the worker's rounds pulled to what peers pushed to the server. The first part grows
// only when a round ends with a report.
uint64_t SyncHandle::changes_seen() const
{
    uint64_t received = 0;
    with_state([&](SyncState& state) { received = state.received; });
    return received + shared_->server_counters.applied.load();
}

SyncStatus SyncHandle::status() const
{
    SyncStatus status;
    with_state([&](SyncState& state) { status = state.status; });
    return status;
}

std::string SyncHandle::status_text() const
{
    return status().text();
}

// The flag is set before the wake: in the other order the worker could wake, find no request and
// go back to sleep until its next due time.
void SyncHandle::request_sync() const
{
    with_state([](SyncState& state) { state.sync_requested = true; });
    wake_worker();
}

void SyncHandle::wake_worker() const
{
    std::lock_guard lock(shared_->sleep_mutex);
    // Kept as a flag because a notification alone is lost when the worker is busy in a round; the
    // next `sleep_for` then returns at once.
    shared_->woken = true;
    shared_->wake.notify_all();
}

// Opens a socket for this one beacon, since the worker's own is local to its thread. When none can
// be bound nothing is sent, and peers learn of the change in a later round.
void SyncHandle::announce_change(store::Store& store) const
{
    uint16_t port = 0;
    with_state([&](SyncState& state) { port = state.http_port; });
    auto socket = BeaconSocket::bind(shared_->options.bind_host, 0, true);
    if (!socket) return;
    send_beacon(*socket, store, port, true, shared_->options.beacon_destination);
}

void SyncHandle::stop() const
{
    shared_->stopping.store(true);
    {
        // Taken although the flag is atomic: without it the notification could fall between the
        // worker's check of the flag and its wait, and be missed.
        std::lock_guard lock(shared_->sleep_mutex);
        shared_->wake.notify_all();
    }
    if (shared_->listener) shared_->listener->stop();
    // The server may not be listening yet when asked to stop: ask until its thread is done.
    while (shared_->server && !shared_->server_done.load()) {
        shared_->server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(shared_->threads_mutex);
        // Swapped out under the lock and joined outside it, so a second call finds an empty list
        // and joins nothing twice.
        threads.swap(shared_->threads);
    }
    for (std::thread& thread : threads) {
        // A thread cannot join itself, so one that calls `stop` is detached and finishes alone.
        if (thread.get_id() != std::this_thread::get_id())
            thread.join();
        else
            thread.detach();
    }
}

// `fn` runs with the mutex held, and the mutex is not recursive: calling `status`, `request_sync`
// or `with_state` from inside it would deadlock.
void SyncHandle::with_state(const std::function<void(SyncState&)>& fn) const
{
    std::lock_guard lock(shared_->mutex);
    fn(shared_->state);
}

const SyncOptions& SyncHandle::options() const
{
    return shared_->options;
}

const std::atomic<bool>& SyncHandle::stopping() const
{
    return shared_->stopping;
}

ServerCounters& SyncHandle::server_counters() const
{
    return shared_->server_counters;
}

// Returns true on a timeout or a wake, false once stopping. Several wakes during one round
// collapse into a single early return.
bool SyncHandle::sleep_for(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(shared_->sleep_mutex);
    shared_->wake.wait_for(lock, duration, [&] { return shared_->stopping.load() || shared_->woken; });
    shared_->woken = false;
    return !shared_->stopping.load();
}

void run_sync_worker(const std::filesystem::path& data_dir, const SyncHandle& handle, uint16_t http_port)
{
    auto opened = store::Store::open(data_dir);
    if (!opened) return;
    store::Store& store = *opened;
    const SyncOptions& options = handle.options();
    auto socket = BeaconSocket::bind(options.bind_host, 0, true);

    using Clock = std::chrono::steady_clock;
    // Both count as long past, so that the first tick with a code beacons and runs a round.
    auto last_beacon = Clock::now() - std::chrono::seconds(60);
    auto last_round = last_beacon;
    RoundOptions round{
        .connect_timeout = options.connect_timeout,
        .request_timeout = options.request_timeout,
        .max_push_body = options.max_push_body,
        .cancel = &handle.stopping(),
    };

    // The worker sleeps until its next beacon or round is due, or until it is asked for a round (a
    // pairing, a peer's news); without a code, until a beacon would be due, to see whether one was
    // saved meanwhile by another process. Never less than a tick.
    std::chrono::milliseconds wait = options.tick;
    // A due time 1200.4 ms away gives 1201 + 1 = 1202 ms; one already past gives a negative
    // figure, so the tick is used.
    const auto until = [&options](Clock::time_point due, Clock::time_point now) {
        // Just past the due time: what is due is what has waited longer than its period.
        return std::max(options.tick, std::chrono::ceil<std::chrono::milliseconds>(due - now) +
                                          std::chrono::milliseconds(1));
    };
    while (handle.sleep_for(wait)) {
        wait = std::max(options.tick, options.beacon_period);
        // Looked up at each wake. A pending request stays set while there is no code, and is
        // honoured on the first pass that finds one.
        if (!load_sync_code(store)) {
            handle.with_state([](SyncState& state) {
                state.status = SyncStatus{};
                ++state.ticks;
            });
            continue;
        }
        auto now = Clock::now();
        if (socket && now - last_beacon > options.beacon_period) {
            send_beacon(*socket, store, http_port, false, options.beacon_destination);
            last_beacon = now;
        }
        bool requested = false;
        std::vector<std::string> addresses;
        // Expired peers are dropped before the addresses are copied, so the round does not ask
        // them. A request made after this exchange stays for the next pass.
        handle.with_state([&](SyncState& state) {
            prune_stale_peers(state.peers, now, options.peer_expiry);
            requested = std::exchange(state.sync_requested, false);
            addresses = collect_discovered_peers(state.peers);
            ++state.ticks;
        });
        // Reads `last_beacon` and `last_round` as they stand at each call. Without a socket the
        // beacon is left out: it would stay overdue for ever and wake the worker at every tick.
        const auto next_due = [&](Clock::time_point at) {
            const auto round = until(last_round + options.round_period, at);
            return socket ? std::min(until(last_beacon + options.beacon_period, at), round) : round;
        };
        wait = next_due(now);
        if (!requested && now - last_round < options.round_period) continue;

        // Counted from the start of the round: with a period of 30 s and a round of 10 s, the next
        // is due 20 s after the end. A failed round also waits its full period.
        last_round = now;
        auto report = sync_with_peers(store, addresses, round);
        // A round cut short by stopping leaves the status and counts untouched.
        if (handle.stopping().load()) break;
        if (report) handle.server_counters().skipped.add(report->skipped);
        // Covers records skipped from peers' pushes as well, since the server adds to the same
        // set.
        std::size_t skipped = handle.server_counters().skipped.count();
        handle.with_state([&](SyncState& state) {
            ++state.rounds;
            if (!report) {
                state.status =
                    SyncStatus{.phase = SyncStatus::Phase::failed, .error = report.error().message()};
                return;
            }
            state.received += report->received;
            state.status = round_status(report->reached, report->peers, skipped, std::time(nullptr));
        });
        wait = next_due(Clock::now());
    }
}

SyncHandle start_sync_service(const std::filesystem::path& data_dir, const SyncOptions& options)
{
    auto shared = std::make_shared<detail::SyncShared>();
    shared->options = options;
    SyncHandle handle(shared);

    // Takes the first free port of the range: from 9000, with 9000 in use, it gets 9001. If none
    // binds, the port stays 0 and the worker still pulls and pushes.
    for (uint32_t i = 0; i < options.http_port_count && !shared->server; ++i) {
        auto port = static_cast<uint16_t>(options.first_http_port + i);
        shared->server = SyncServer::bind(options.bind_host, port);
    }
    uint16_t http_port = shared->server ? shared->server->port() : 0;
    handle.with_state([&](SyncState& state) { state.http_port = http_port; });

    std::lock_guard lock(shared->threads_mutex);
    if (shared->server) {
        // Lowered before the thread exists; otherwise an early `stop` could skip the server and
        // then wait for ever on the join.
        shared->server_done.store(false);
        shared->threads.emplace_back([shared, data_dir] {
            run_sync_server(data_dir, *shared->server, shared->server_counters,
                            ServerOptions{shared->options.pair_refusal_delay, shared->options.max_push_body});
            shared->server_done.store(true);
        });
    }
    shared->listener = BeaconSocket::bind(options.bind_host, options.beacon_port, false);
    if (shared->listener) {
        shared->threads.emplace_back(
            [shared, data_dir, handle] { run_beacon_listener(data_dir, *shared->listener, handle); });
    }
    // Each thread holds a share of the state, so dropping the handles does not end the service;
    // only `stop` does.
    shared->threads.emplace_back(
        [data_dir, handle, http_port] { run_sync_worker(data_dir, handle, http_port); });
    return handle;
}

} // namespace tesmora::sync
