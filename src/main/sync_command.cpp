// `tesmora sync`: one sync round with the stored peers only, and its report. Every peer that was
// not reached gets a line saying why; the round fails when peers were tried and none was reached.
#include "main/commands.h"
#include "main/open_store.h"

#include "store/store.h"
#include "sync/sync_round.h"

#include <cstdio>

namespace tesmora::main {

int run_sync(const Args&)
{
    auto store = open_store_to_write();
    if (!store) {
        std::fprintf(stderr, "tesmora sync : %s\n", store.error().full().c_str());
        return 1;
    }
    auto report = sync::sync_with_peers(*store, {});
    if (!report) {
        std::fprintf(stderr, "tesmora sync : %s\n", report.error().full().c_str());
        return 1;
    }
    std::printf("%zu appareil(s) joint(s) sur %zu, %zu changement(s) reçu(s)\n", report->reached,
                report->peers, report->received);
    std::fflush(stdout);
    for (const auto& failure : report->failures)
        std::fprintf(stderr, "tesmora sync : %s : %s\n", failure.address.c_str(), failure.reason.c_str());
    return report->peers > 0 && report->reached == 0 ? 1 : 0;
}

} // namespace tesmora::main
