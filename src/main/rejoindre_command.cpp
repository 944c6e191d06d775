// `tesmora rejoindre CODE`: joins the devices of an existing sync code; prints the code as stored.
#include "main/commands.h"
#include "main/open_store.h"

#include "store/store.h"
#include "sync/sync_code.h"

#include <cstdio>

namespace tesmora::main {

int run_rejoindre(const Args& args)
{
    auto store = open_store_to_write();
    if (!store) {
        std::fprintf(stderr, "tesmora : %s\n", store.error().full().c_str());
        return 1;
    }
    auto code = sync::parse_sync_code(args.size() > 1 ? args[1] : std::string());
    if (!code) {
        std::fprintf(stderr, "tesmora : %s\n", code.error().full().c_str());
        return 1;
    }
    if (auto saved = sync::save_sync_code(*store, *code); !saved) {
        std::fprintf(stderr, "tesmora : %s\n", saved.error().full().c_str());
        return 1;
    }
    std::printf("%s\n", sync::format_sync_code(*code).c_str());
    return 0;
}

} // namespace tesmora::main
