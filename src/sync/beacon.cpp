/*
 * Announces this device to its peers and listens for their announcements. A beacon carries an id
 * derived from the sync code, the device id, the HTTP port and a change flag. The listener drops
 * beacons of another kind, another code or this device itself, records the rest in the shared sync
 * state and wakes the worker when that record asks for a round.
 */
#include "sync/beacon.h"

#include "records/records_json.h"
#include "store/store.h"
#include "sync/beacon_socket.h"
#include "sync/sync_code.h"
#include "sync/sync_handle.h"

#include <nlohmann/json.hpp>

namespace tesmora::sync {

void send_beacon(BeaconSocket& socket, store::Store& store, uint16_t http_port, bool change,
                 const BeaconDestination& destination)
{
    auto code = load_sync_code(store);
    if (!code) return;
    records::Beacon beacon{
        .c = std::string(beacon_kind),
        .b = beacon_id(*code),
        .d = ensure_device_id(store),
        .p = http_port,
        .ch = change,
    };
    socket.send_to(beacon.serialize(records::JsonLayout::compact), destination);
}

void run_beacon_listener(const std::filesystem::path& data_dir, BeaconSocket& socket,
                         const SyncHandle& handle)
{
    auto opened = store::Store::open(data_dir);
    if (!opened) return;
    store::Store& store = *opened;

    std::string datagram;
    std::string sender;
    while (socket.receive(datagram, sender, beacon_max_bytes)) {
        // Counted once the datagram is handled, whatever becomes of it.
        struct Counted
        {
            const SyncHandle& handle;
            ~Counted()
            {
                handle.with_state([](SyncState& state) { ++state.datagrams; });
            }
        } counted{handle};
        auto beacon = records::parse_beacon(datagram);
        if (!beacon || sender.empty()) continue;
        // Checked for every datagram: a code saved or cleared meanwhile counts at once.
        auto code = load_sync_code(store);
        if (!code || beacon->c != beacon_kind || beacon->b != beacon_id(*code)) continue;
        // A broadcast can come back to the device that sent it.
        if (beacon->d == ensure_device_id(store)) continue;

        // The IP address is the one the datagram came from, but the port is the one named inside
        // the beacon.
        std::string address = sender + ":" + std::to_string(beacon->p);
        auto now = std::chrono::steady_clock::now();
        bool requested = false;
        handle.with_state([&](SyncState& state) {
            requested = record_beacon(state.peers, beacon->d, address, beacon->ch, now);
            if (requested) state.sync_requested = true;
        });
        // Woken only after sync_requested has been set and with_state has returned.
        if (requested) handle.wake_worker();
    }
}

} // namespace tesmora::sync
