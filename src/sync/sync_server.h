#pragma once
// The sync HTTP server: peers holding the same sync code pull changes from it and push theirs to
// it under a path named by the vault id; the pairing route answers new devices. A few threads read
// the requests, each within a deadline, so that a slow client holds up no other; the requests are
// answered one at a time, each whole before the next, on a store connection of the server's own.

#include "sync/request.h"
#include "sync/skipped_records.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// A request body may hold this much; a longer one is refused with 413 before it is read, so that
// no push is ever cut and then answered as applied.
inline constexpr std::size_t push_body_limit = 16 * 1024 * 1024;

// What the server took from peers' pushes: the count of records written, read by the service
// without a lock, and the records that could not be applied, shared with the worker's pulls.
struct ServerCounters
{
    std::atomic<uint64_t> applied{0};
    SkippedRecords skipped;
};

struct ServerOptions
{
    // The wait before every refused pairing code.
    std::chrono::milliseconds pair_delay{1000};
    std::size_t max_body = push_body_limit;
    // Requests are read on this many threads, each request's head and body within the deadline;
    // they are answered one at a time.
    std::size_t readers = 4;
    std::chrono::milliseconds request_deadline{10000};
};

// The answer to one request, by its raw target.
SyncReply answer_sync_request(store::Store& store, const SyncRequest& request, ServerCounters& counters,
                              std::chrono::milliseconds pair_delay);

// `since` of a `changes` query: the first piece beginning with "since=", read as a signed 64-bit
// decimal; 0 when absent, empty, malformed or out of range.
int64_t read_since(std::string_view query);

// An HTTP server bound to one port, not yet answering.
class SyncServer
{
public:
    // None when the port cannot be bound; port 0 takes one the system chooses. The port is never
    // shared with another socket, so two instances on one computer take two ports.
    static std::unique_ptr<SyncServer> bind(const std::string& host, uint16_t port);
    ~SyncServer();

    uint16_t port() const { return port_; }
    // Makes `run` return; safe from any thread.
    void stop();

private:
    friend void run_sync_server(const std::filesystem::path&, SyncServer&, ServerCounters&,
                                const ServerOptions&);
    SyncServer();

    std::unique_ptr<httplib::Server> server_;
    int socket_ = -1;
    bool listened_ = false;
    uint16_t port_ = 0;
};

// The body of the server thread. Returns when the server is stopped, or at once when the store
// cannot be opened (the port is then released and peers fail to connect).
void run_sync_server(const std::filesystem::path& data_dir, SyncServer& server, ServerCounters& counters,
                     const ServerOptions& options = {});

} // namespace tesmora::sync
