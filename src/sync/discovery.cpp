/*
 * Keeps a table of recently heard peers up to date: a beacon inserts or refreshes an entry, and
 * pruning drops entries by age. The caller supplies the clock reading.
 */
#include "sync/discovery.h"

#include <algorithm>

namespace tesmora::sync {

bool record_beacon(DiscoveryTable& table, std::string_view device, std::string_view address, bool change,
                   SteadyTime now)
{
    // Scanned before the insertion below, which would make any device known. A known device at a
    // new address gives false unless `change` is set.
    bool known = std::any_of(table.begin(), table.end(),
                             [&](const auto& entry) { return entry.second.device == device; });
    DiscoveredPeer& peer = table[std::string(address)];
    peer.device = device;
    peer.address = address;
    peer.last_seen = now;
    return !known || change;
}

void prune_stale_peers(DiscoveryTable& table, SteadyTime now, std::chrono::milliseconds expiry)
{
    std::erase_if(table, [&](const auto& entry) { return now - entry.second.last_seen >= expiry; });
}

std::vector<std::string> collect_discovered_peers(const DiscoveryTable& table)
{
    std::vector<std::string> addresses;
    addresses.reserve(table.size());
    for (const auto& [address, peer] : table)
        addresses.push_back(address);
    return addresses;
}

} // namespace tesmora::sync
