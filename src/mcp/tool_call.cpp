#include "mcp/tools.h"

#include "mcp/echoed_text.h"
#include "mcp/tool_args.h"
#include "mcp/tool_table.h"
#include "store/store.h"

#include <fmt/format.h>

#include <string>

namespace tesmora::mcp {
namespace {

// A tool that writes reads the note it changes and writes it back. Run in one write transaction,
// the read, the change and the write are one step for every other connection: appends from
// several assistants at once all stay, and a note moved to the trash meanwhile stays there.
Result<Json> run_writing_tool(store::Store& store, const McpTool& tool, ToolArgs& args)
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

Result<void> check_short_arguments(const Json& arguments)
{
    if (!arguments.is_object()) return {};
    for (const char* name : short_argument_names) {
        auto member = arguments.find(name);
        if (member == arguments.end() || !member->is_string()) continue;
        const std::size_t bytes = member->get_ref<const std::string&>().size();
        if (bytes > max_short_argument_bytes) {
            return fail(fmt::format("argument trop long : {} ({} octets, au plus {})", name, bytes,
                                    max_short_argument_bytes));
        }
    }
    return {};
}

} // namespace

namespace {

// The tool of that name, its short arguments checked.
Result<const McpTool*> find_tool(std::string_view name, const Json& arguments)
{
    for (const McpTool& tool : mcp_tools()) {
        if (tool.name != name) continue;
        if (auto checked = check_short_arguments(arguments); !checked) return fail(checked.error());
        return &tool;
    }
    return fail("outil inconnu : " + echoed_text(name));
}

Result<Json> run_tool(store::Store& store, const McpTool& tool, ToolArgs& args)
{
    if (tool.access == ToolAccess::Reads) return tool.run(store, args);
    return run_writing_tool(store, tool, args);
}

} // namespace

Result<Json> call_mcp_tool(store::Store& store, std::string_view name, Json arguments)
{
    auto tool = find_tool(name, arguments);
    if (!tool) return fail(tool.error());
    ToolArgs args(arguments);
    return run_tool(store, **tool, args);
}

Result<std::string> call_mcp_tool_text(store::Store& store, SearchCache& cache, std::string_view name,
                                       Json arguments)
{
    auto tool = find_tool(name, arguments);
    if (!tool) return fail(tool.error());
    ToolArgs args(arguments);
    if ((*tool)->write && (*tool)->access == ToolAccess::Reads) return (*tool)->write(store, cache, args);
    auto value = run_tool(store, **tool, args);
    if (!value) return fail(value.error());
    return pretty_json(*value);
}

} // namespace tesmora::mcp
