#pragma once
// The twelve tools that `tools/list` announces: names and argument names in French (the names
// call_mcp_tool knows), descriptions in English for the assistant, a JSON Schema of the arguments.
// The schema only advises the client; the tools read their arguments themselves.

#include "mcp/json.h"

#include <string>
#include <vector>

namespace tesmora::mcp {

// {name, description, inputSchema: {type: "object", properties, required}}.
Json mcp_tool_definition(const std::string& name, const std::string& description, Json properties,
                         const std::vector<std::string>& required);

// The list of the twelve definitions, lister_notes first and statistiques last.
Json mcp_tool_definitions();

} // namespace tesmora::mcp
