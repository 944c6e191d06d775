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
    // Not stored, it is tried again at the next start, as said above.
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

void Tesmora::read_stored_settings()
{
    stored_settings = settings::read_stored_settings(store);
}

std::string Tesmora::render_sync_status() const
{
    if (!sync || !sync::load_sync_code(store)) return {};
    const sync::SyncStatus status = sync->status();
    using Phase = sync::SyncStatus::Phase;
    if (status.phase == Phase::failed) {
        return theme::tr_owned(fmt::format("Synchro : {}", status.error),
                               fmt::format("Sync: {}", status.error));
    }
    if (status.phase == Phase::synced) {
        const std::string when = status.round_time();
        return theme::tr_owned(
            fmt::format("Synchro {} · {}/{} appareil(s)", when, status.reached, status.tried),
            fmt::format("Synced {} · {}/{} device(s)", when, status.reached, status.tried));
    }
    return std::string(theme::tr("Synchro : cherche tes appareils…", "Sync: looking for your devices…"));
}

} // namespace tesmora::ui::app
