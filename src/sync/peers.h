#pragma once
// The peer addresses the user stored (a host name or IP address, optionally with ":" and a port,
// with or without "http://"), and the base URL of an address.

#include "error/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

inline constexpr unsigned default_sync_port = 47910;

std::vector<std::string> load_sync_peers(const store::Store& store);
Result<void> save_sync_peers(store::Store& store, const std::vector<std::string>& addresses);

// "http://" + host + ":" + port, the port 47910 unless the address names one.
std::string peer_base_url(std::string_view address);

} // namespace tesmora::sync
