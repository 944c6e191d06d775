// The plain text of a sync record, as a peer's record decrypts to it.
#include "fuzz_support.h"

#include "records/records_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora::records;
    auto payload = parse_payload(tesmora::fuzz::text_of(data, size));
    if (payload) {
        auto again = parse_payload(payload->serialize(JsonLayout::compact));
        if (!again || *again != *payload) std::abort();
    }
    return 0;
}
