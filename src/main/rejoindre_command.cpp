// `tesmora rejoindre CODE`: joins the devices of an existing sync code; prints the code as stored.
#include "main/commands.h"

#include "store/store.h"
#include "sync/sync_code.h"

#include <cstdio>

namespace tesmora::cli {

int run_rejoindre(const Args& args)
{
    auto store = store::Store::open_default();
    if (!store) {
        std::fprintf(stderr, "tesmora : %s\n", store.error().message().c_str());
        return 1;
    }
    auto code = sync::parse_sync_code(args.size() > 1 ? args[1] : std::string());
    if (!code) {
        std::fprintf(stderr, "tesmora : %s\n", code.error().message().c_str());
        return 1;
    }
    if (auto saved = sync::save_sync_code(*store, *code); !saved) {
        std::fprintf(stderr, "tesmora : %s\n", saved.error().message().c_str());
        return 1;
    }
    std::printf("%s\n", sync::format_sync_code(*code).c_str());
    return 0;
}

} // namespace tesmora::cli
