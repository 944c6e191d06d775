#include "mcp/tools.h"

#include "mcp/tool_args.h"
#include "mcp/tool_table.h"
#include "store/store.h"

#include <string>

namespace tesmora::mcp {
namespace {

// A tool that writes reads the note it changes and writes it back. Run in one write transaction,
// the read, the change and the write are one step for every other connection: appends from
// several assistants at once all stay, and a note moved to the trash meanwhile stays there.
Result<Json> run_writing_tool(store::Store& store, const McpTool& tool, const ToolArgs& args)
{
    Result<Json> value = Json();
    auto done = store.write_transaction([&]() -> Result<void> {
        value = tool.run(store, args);
        if (!value) return fail(value.error());
        return {};
    });
    if (!done) return fail(done.error());
    return value;
}

} // namespace

Result<Json> call_mcp_tool(store::Store& store, std::string_view name, const Json& arguments)
{
    for (const McpTool& tool : mcp_tools()) {
        if (tool.name != name) continue;
        if (tool.access == ToolAccess::Reads) return tool.run(store, ToolArgs(arguments));
        return run_writing_tool(store, tool, ToolArgs(arguments));
    }
    return fail("outil inconnu : " + std::string(name));
}

} // namespace tesmora::mcp
