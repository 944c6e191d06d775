// What the root view asks of the sync service and of the MCP link to the Claude clients. Each of
// those subsystems is reached from here only.
#include "ui/app/tesmora.h"

#include "mcp/claude_link.h"
#include "sync/peers.h"
#include "sync/sync_code.h"
#include "sync/sync_handle.h"
#include "sync/sync_service.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

void Tesmora::refresh_claude_link_status()
{
    const mcp::ClaudeLinkStatus status = mcp::claude_link_status();
    claude_desktop_found = status.desktop;
    claude_code_found = status.code;
}

void Tesmora::link_claude_on_first_run()
{
    // Any stored value counts as linked; a failed write only means trying again at the next start.
    if (store.meta_get("claude_linked") || std::getenv("TESMORA_NO_LINK")) return;
    std::string joined;
    for (const auto& line : mcp::link_claude_clients(theme::is_english())) {
        if (!joined.empty()) joined += " ; ";
        joined += line;
    }
    std::fputs(fmt::format("tesmora : {}\n", joined).c_str(), stderr);
    (void)store.meta_set("claude_linked", "1");
    refresh_claude_link_status();
}

void Tesmora::start_sync_service(const sync::SyncOptions& options)
{
    if (!sync) sync = std::make_unique<sync::SyncHandle>(sync::start_sync_service(store.dir(), options));
}

uint64_t Tesmora::sync_changes_seen() const
{
    return sync ? sync->changes_seen() : 0;
}

void Tesmora::announce_change()
{
    if (sync) sync->announce_change(store);
}

std::string Tesmora::stored_peer_addresses() const
{
    std::string joined;
    for (const auto& peer : sync::load_sync_peers(store)) {
        if (!joined.empty()) joined += ", ";
        joined += peer;
    }
    return joined;
}

std::string Tesmora::render_sync_status() const
{
    if (!sync || !sync::load_sync_code(store)) return {};
    const std::string status = sync->status_text();
    // First word, second, third, and the remainder after the third blank.
    std::string_view rest(status);
    std::string_view words[3];
    for (auto& word : words) {
        const auto blank = rest.find(' ');
        word = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (blank == std::string_view::npos) break;
    }
    if (words[0] == "err") {
        const std::string message = status.size() > 4 ? status.substr(4) : std::string();
        return theme::tr_owned(fmt::format("Synchro : {}", message), fmt::format("Sync: {}", message));
    }
    if (words[0] == "ok") {
        const std::string_view reached = words[1].empty() ? "0" : words[1];
        const std::string_view tried = words[2].empty() ? "0" : words[2];
        return theme::tr_owned(fmt::format("Synchro {} · {}/{} appareil(s)", rest, reached, tried),
                               fmt::format("Synced {} · {}/{} device(s)", rest, reached, tried));
    }
    return std::string(theme::tr("Synchro : cherche tes appareils…", "Sync: looking for your devices…"));
}

} // namespace tesmora::ui::app
