// `tesmora sync`: one sync round with the stored peers only, and its report.
#include "main/commands.h"

#include "store/store.h"
#include "sync/sync_round.h"

#include <cstdio>

namespace tesmora::cli {

int run_sync(const Args&)
{
    auto store = store::Store::open_default();
    if (!store) {
        std::fprintf(stderr, "tesmora sync : %s\n", store.error().message().c_str());
        return 1;
    }
    auto report = sync::sync_with_peers(*store, {});
    if (!report) {
        std::fprintf(stderr, "tesmora sync : %s\n", report.error().message().c_str());
        return 1;
    }
    std::printf("%zu appareil(s) joint(s) sur %zu, %zu changement(s) reçu(s)\n", report->reached,
                report->peers, report->received);
    return 0;
}

} // namespace tesmora::cli
