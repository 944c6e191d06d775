#pragma once
// The discovery table: the peers whose beacons this device recognised, by the address they can be
// reached at. Keyed by address rather than by device id, so that a host that copies a peer's
// beacons can add its own address but never displace the peer's real one; a device that moves
// shows under its new address at once, and the old entry expires.

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::sync {

using SteadyTime = std::chrono::steady_clock::time_point;

struct DiscoveredPeer
{
    std::string device;  // the device id its beacon carried
    std::string address; // source IPv4 address, ":" and the advertised HTTP port
    SteadyTime last_seen{};
};

using DiscoveryTable = std::map<std::string, DiscoveredPeer>;

inline constexpr std::chrono::seconds peer_expiry{60};

// Records one recognised beacon. True when the worker should run a round: the device was not in
// the table, or the beacon announces a change.
bool record_beacon(DiscoveryTable& table, std::string_view device, std::string_view address, bool change,
                   SteadyTime now);

// Removes the entries not seen for `expiry` or longer.
void prune_stale_peers(DiscoveryTable& table, SteadyTime now, std::chrono::milliseconds expiry = peer_expiry);

// Every address of the table, in the table's order.
std::vector<std::string> collect_discovered_peers(const DiscoveryTable& table);

} // namespace tesmora::sync
