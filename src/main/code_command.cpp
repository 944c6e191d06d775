// `tesmora code`: a new sync code, stored in place of any other, and printed.
#include "main/commands.h"
#include "main/open_store.h"

#include "store/store.h"
#include "sync/sync_code.h"

#include <cstdio>

namespace tesmora::main {

int run_code(const Args&)
{
    auto store = open_store_to_write();
    if (!store) {
        std::fprintf(stderr, "tesmora : %s\n", store.error().full().c_str());
        return 1;
    }
    sync::SyncCode code = sync::new_sync_code();
    if (auto saved = sync::save_sync_code(*store, code); !saved) {
        std::fprintf(stderr, "tesmora : %s\n", saved.error().full().c_str());
        return 1;
    }
    std::printf("%s\n", sync::format_sync_code(code).c_str());
    return 0;
}

} // namespace tesmora::main
