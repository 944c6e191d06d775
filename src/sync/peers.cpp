/*
 * Keeps the peer addresses as one comma-joined metadata value and turns a typed address into the
 * base URL that requests are built on.
 */
#include "sync/peers.h"

#include "analysis/splitting.h"
#include "analysis/unicode.h"
#include "store/store.h"

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::sync {

std::vector<std::string> load_sync_peers(const store::Store& store)
{
    auto text = store.meta_get("sync_peers");
    if (!text) return {};
    return analysis::split_peer_list(*text);
}

Result<void> save_sync_peers(store::Store& store, const std::vector<std::string>& addresses)
{
    return store.meta_set("sync_peers", fmt::format("{}", fmt::join(addresses, ",")));
}

std::string peer_base_url(std::string_view address)
{
    std::string_view rest = analysis::trim(address);
    // Trailing slashes go first, else the port in "nas:8080/" would not read as digits.
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.starts_with("http://")) rest.remove_prefix(7);
    auto colon = rest.rfind(':');
    if (colon != std::string_view::npos) {
        std::string_view port = rest.substr(colon + 1);
        bool digits = !port.empty() &&
                      std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) return fmt::format("http://{}", rest);
    }
    return fmt::format("http://{}:{}", rest, default_sync_port);
}

} // namespace tesmora::sync
