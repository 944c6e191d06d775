#pragma once
// Discovery beacons: every running device broadcasts a small datagram now and then and right after
// each local change; a device holding the same sync code recognises it by its beacon id, notes the
// sender's address and port, and asks its worker for a round when the sender is new or announces a
// change.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

class BeaconSocket;
class SyncHandle;
struct BeaconDestination;

inline constexpr std::string_view beacon_kind = "tesmora1";
inline constexpr std::size_t beacon_max_bytes = 1024;

// Sends one beacon; nothing without a sync code, send errors ignored.
void send_beacon(BeaconSocket& socket, store::Store& store, uint16_t http_port, bool change,
                 const BeaconDestination& destination);

// The body of the listener thread; returns on a receive error, when the service stops, or at once
// when the store cannot be opened.
void run_beacon_listener(const std::filesystem::path& data_dir, BeaconSocket& socket,
                         const SyncHandle& handle);

} // namespace tesmora::sync
