#pragma once
// What the settings screen shows of the settings kept in the store: read by the root view when they
// may have changed (after a reading of the lists, which follows every write of another connection,
// and after a settings handler's own write), so that the screen draws from the view's state alone.

#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::ui::settings {

struct StoredSettings
{
    // A sync code is stored: the device is paired.
    bool paired = false;
    // The server mode's peer addresses, joined by ", ".
    std::string peer_addresses;
    // A Claude API key is stored (the key itself is never kept here).
    bool api_key_saved = false;
    // The application icon chosen is the white one (`icone` = "blanche").
    bool white_icon = false;

    bool operator==(const StoredSettings&) const = default;
};

StoredSettings read_stored_settings(const store::Store& store);

} // namespace tesmora::ui::settings
