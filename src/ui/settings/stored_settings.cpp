/*
 * Reduces the stored settings to a small value that can be compared, in which the sync code and
 * the API key appear only as present or absent.
 */
#include "ui/settings/stored_settings.h"

#include "remember/analysis_schedule.h"
#include "store/store.h"
#include "sync/peers.h"
#include "sync/sync_code.h"

namespace tesmora::ui::settings {

StoredSettings read_stored_settings(const store::Store& store)
{
    StoredSettings read;
    read.paired = sync::load_sync_code(store).has_value();
    for (const auto& peer : sync::load_sync_peers(store)) {
        // The separator goes before each later address: a and b give "a, b".
        if (!read.peer_addresses.empty()) read.peer_addresses += ", ";
        read.peer_addresses += peer;
    }
    read.api_key_saved = remember::stored_api_key(store).has_value();
    read.white_icon = store.meta_get("icone") == std::optional<std::string>("blanche");
    return read;
}

} // namespace tesmora::ui::settings
