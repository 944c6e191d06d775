// Lines of an MCP client, served as `tesmora mcp` serves its standard input: the line reader, the
// JSON-RPC dispatch and the tools, over a store whose changes are rolled back after each input.
#include "fuzz_support.h"

#include "mcp/server.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace tesmora;
    if (size == 0) return 0;
    // A small bound, so that the fuzzer meets the lines beyond it too.
    constexpr std::size_t max_line = 4096;
    static std::FILE* out = std::fopen("/dev/null", "w");
    std::FILE* in = ::fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (in == nullptr || out == nullptr) std::abort();
    store::Store& store = fuzz::scratch_store();
    fuzz::rolled_back(store, [&] { (void)mcp::serve_mcp(store, in, out, max_line); });
    std::fclose(in);
    return 0;
}
