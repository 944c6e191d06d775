#pragma once
// The twelve tools in one table: for each, what `tools/list` announces (the name and argument names
// in French, a description in English for the assistant, a JSON Schema of the arguments) and what
// `tools/call` runs under that name. One entry per tool, so that no tool can be announced and not
// run, or run and not announced. The schema only advises the client; the tools read their
// arguments themselves.

#include "error/result.h"
#include "mcp/json.h"

#include <string>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

class SearchCache;
class ToolArgs;

// Whether a tool writes: call_mcp_tool runs the tools that write in one write transaction.
enum class ToolAccess { Reads, Writes };

struct McpTool
{
    std::string name;
    std::string description;
    // One property schema per argument, in the order announced.
    Json properties;
    std::vector<std::string> required;
    Result<Json> (*run)(store::Store&, ToolArgs&);
    ToolAccess access;
    // For a tool that the server's memory of summaries spares work: the pretty text of run's
    // value, written with that memory.
    Result<std::string> (*write)(store::Store&, SearchCache&, ToolArgs&) = nullptr;
};

// The table in the order of `tools/list`, lister_notes first and statistiques last.
const std::vector<McpTool>& mcp_tools();

// {name, description, inputSchema: {type: "object", properties, required}}.
Json mcp_tool_definition(const std::string& name, const std::string& description, Json properties,
                         const std::vector<std::string>& required);

// The list of the twelve definitions, in the order of the table.
Json mcp_tool_definitions();

} // namespace tesmora::mcp
