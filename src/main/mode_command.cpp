// `tesmora mode client|serveur`: leaves the server mode; the server mode itself is not available.
#include "main/mode_command.h"
#include "main/open_store.h"

#include "store/store.h"
#include "sync/server_mode.h"

#include <cstdio>

namespace tesmora::main {

// The store is taken by value and not read, so this call ends its life even though the answer is a
// fixed error.
Result<std::string> server_mode_unsupported(store::Store)
{
    return fail("le mode serveur demande Linux / server mode needs Linux");
}

Result<std::string> run_mode_command(const Args& args, store::Store store)
{
    // args[0] is the command word itself: `tesmora mode client` arrives as {"mode", "client"}, so
    // the wanted mode is at index 1, and a missing one becomes an empty text.
    std::string mode = args.size() > 1 ? args[1] : std::string();
    if (mode == "serveur") return server_mode_unsupported(std::move(store));
    if (mode == "client") {
        if (auto left = sync::leave_server_mode(store); !left) return fail(left.error());
    }
    return std::string("client");
}

int run_mode(const Args& args)
{
    auto store = open_store_to_write();
    if (!store) {
        std::fprintf(stderr, "tesmora mode : %s\n", store.error().full().c_str());
        return 1;
    }
    // The store is moved in and must not be used after this line.
    auto text = run_mode_command(args, std::move(*store));
    if (!text) {
        std::fprintf(stderr, "tesmora mode : %s\n", text.error().full().c_str());
        return 1;
    }
    std::printf("%s\n", text->c_str());
    return 0;
}

} // namespace tesmora::main
