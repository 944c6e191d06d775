// `tesmora mcp`: the MCP server on standard input and output, until the client closes its end.
#include "main/commands.h"

#include "mcp/server.h"

#include <cstdio>

namespace tesmora::main {

int run_mcp(const Args&)
{
    auto served = mcp::run_mcp_server();
    if (!served) {
        std::fprintf(stderr, "tesmora mcp : %s\n", served.error().full().c_str());
        return 1;
    }
    return 0;
}

} // namespace tesmora::main
