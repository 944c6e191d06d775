// The discovery datagram, as anyone on the local network can send it.
#include "fuzz_support.h"

#include "records/records_json.h"
#include "sync/beacon.h"
#include "sync/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::sync;
    // The listener reads at most this much of one datagram.
    const std::string_view text = tesmora::fuzz::text_of(data, size).substr(0, beacon_max_bytes);
    auto beacon = tesmora::records::parse_beacon(text);
    if (!beacon) return 0;
    DiscoveryTable table;
    const auto now = std::chrono::steady_clock::now();
    (void)record_beacon(table, beacon->d, "127.0.0.1:" + std::to_string(beacon->p), beacon->ch, now);
    (void)collect_discovered_peers(table);
    prune_stale_peers(table, now + peer_expiry);
    return 0;
}
