#pragma once
// Helpers around the server mode, in which a device runs as the always-on sync partner of the
// others under the systemd user service tesmora-serveur.service.

#include "error/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::sync {

// Runs `systemctl --user {args}` to its end and returns its standard output (UTF-8, invalid
// sequences replaced, trimmed) whatever its exit status. Fails, with the context "systemctl", when
// the program cannot be started.
Result<std::string> run_systemctl_user(const std::vector<std::string>& args);

// Stops and removes the user service (every failure of those steps is ignored) and records the
// client mode in `sync_mode`; only writing that setting can fail.
Result<void> leave_server_mode(store::Store& store);

// The name under which other devices reach this one: Tailscale's DNS name of this device, else
// the contents of /etc/hostname, else the empty text.
std::string server_host_name();

// `Self.DNSName` of a `tailscale status --json` report without its trailing dots; none when the
// report is not JSON or holds no such name.
std::optional<std::string> tailscale_dns_name(std::string_view status_json);

} // namespace tesmora::sync
