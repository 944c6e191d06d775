#pragma once
// The tools that `tools/call` runs over the store. Every tool sees only live notes, reads its
// arguments leniently (a wrong JSON type counts as absent) and fails with one French message.

#include "error/result.h"
#include "mcp/json.h"

#include <string>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

// Runs the tool of that exact name with the arguments (any JSON value; not an object means every
// argument absent). An unknown name fails with "outil inconnu : {}" (a long name cut), a short
// argument beyond max_short_argument_bytes with "argument trop long : {name} ({n} octets, au plus
// 4096)" before anything runs.
Result<Json> call_mcp_tool(store::Store& store, std::string_view name, Json arguments);

class SearchCache;

// The pretty text of call_mcp_tool's value, as the server answers with it; the summaries of the
// notes it shows are taken from `cache` where it holds them unchanged, and kept there.
Result<std::string> call_mcp_tool_text(store::Store& store, SearchCache& cache, std::string_view name,
                                       Json arguments);

} // namespace tesmora::mcp
