// A request to the sync server, as any host that reaches its port can send: the first line is the
// request target, the rest the body. "VAULT" in the target stands for the vault id of the store's
// sync code, so that the seeds reach the vault's routes.
#include "fuzz_support.h"

#include "sync/sync_code.h"
#include "sync/sync_server.h"

#include <chrono>

namespace {

using namespace tesmora;

sync::SyncCode fuzz_code()
{
    sync::SyncCode code;
    for (std::size_t i = 0; i < code.bytes.size(); ++i)
        code.bytes[i] = static_cast<uint8_t>(0x40 + i);
    return code;
}

store::Store& server_store()
{
    static store::Store& store = []() -> store::Store& {
        store::Store& s = fuzz::scratch_store();
        if (!sync::save_sync_code(s, fuzz_code())) std::abort();
        // A pairing offer that stays open, so that the pairing route compares the codes.
        if (!s.meta_set("pair_code", "123456") || !s.meta_set("pair_until", "9000000000000")) std::abort();
        return s;
    }();
    return store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text_of(data, size);
    const std::size_t end = input.find('\n');
    std::string target(input.substr(0, end));
    const std::string_view body = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    if (const auto at = target.find("VAULT"); at != std::string::npos)
        target.replace(at, 5, sync::vault_id(fuzz_code()));

    store::Store& store = server_store();
    sync::ServerCounters counters;
    fuzz::rolled_back(store, [&] {
        for (const char* remote : {"127.0.0.1", "192.0.2.1"}) {
            (void)sync::answer_sync_request(store, sync::SyncRequest{target, body, remote}, counters,
                                            std::chrono::milliseconds(0));
        }
    });
    return 0;
}
