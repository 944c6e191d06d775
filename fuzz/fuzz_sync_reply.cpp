// What a peer answers a sync client: hello, a page of changes, the answer to a push, and the
// pairing server's answer.
#include "fuzz_support.h"

#include "sync/pairing.h"
#include "sync/route_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::sync;
    const std::string_view body = tesmora::fuzz::text_of(data, size);
    if (auto hello = parse_hello(body); hello && hello->device.empty()) std::abort();
    (void)parse_changes_page(body);
    (void)parse_push_answer(body);
    (void)parse_push_records(body);
    for (long status : {200L, 403L})
        (void)read_pair_answer(status, body);
    return 0;
}
