#pragma once
// The sync service of a running application: the HTTP server on the first free port of its range,
// the beacon listener and the worker, each a thread with a store connection of its own, sharing
// one SyncHandle. The worker is the heartbeat: every tick it sends a beacon when one is due,
// forgets silent peers and runs a round when one was asked for or the round period has passed.

#include "sync/sync_handle.h"

#include <filesystem>

namespace tesmora::sync {

// Starts the threads; the service runs whether or not a sync code is stored, and picks up a code
// saved or cleared later at its next step. Tests pass loopback addresses and ports of their own.
SyncHandle start_sync_service(const std::filesystem::path& data_dir, const SyncOptions& options = {});

// The body of the worker thread.
void run_sync_worker(const std::filesystem::path& data_dir, const SyncHandle& handle, uint16_t http_port);

} // namespace tesmora::sync
