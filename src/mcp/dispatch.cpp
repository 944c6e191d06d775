/*
 * Answers one JSON-RPC request of an MCP client. The request is first checked for its shape and
 * its id, then its method picks the branch that fills in the result or the error of a reply. A
 * tool call goes on to the tool table with the store and a search cache, and its outcome, good or
 * bad, is wrapped as text content. Members are read in place through pointers into the request,
 * which therefore has to stay alive until the reply is built.
 */
#include "mcp/server.h"

#include "mcp/echoed_text.h"
#include "mcp/search_cache.h"
#include "mcp/tool_table.h"
#include "mcp/tools.h"

#include <string>

namespace tesmora::mcp {
namespace {

constexpr const char* default_protocol_version = "2025-06-18";

constexpr const char* server_instructions =
    "Tesmora is the user's notes and tasks app. Notes are Markdown-ish text with #hashtags and folders; "
    "tasks are `- [ ]` / `- [x]` lines inside notes. Use the tools to search, read, create and edit notes "
    "and tasks. Passwords the user marked as such are redacted unless reveal_secrets is set.";

// A member of `params`, which counts as having none when it is not an object.
Json* param(Json& request, const char* name)
{
    auto params = request.find("params");
    if (params == request.end() || !params->is_object()) return nullptr;
    auto member = params->find(name);
    return member == params->end() ? nullptr : &*member;
}

// The client's version is given back whenever it is a string, without being compared with a list:
// a client asking for "2024-11-05" gets "2024-11-05". A missing or non-string version gets the
// default.
Json initialize_result(Json& request)
{
    const Json* version = param(request, "protocolVersion");
    Json result = Json::object();
    result["protocolVersion"] = version && version->is_string() ? *version : Json(default_protocol_version);
    result["capabilities"] = Json{{"tools", Json::object()}};
    result["serverInfo"] = Json{{"name", "tesmora"}, {"version", "0.1.0"}};
    result["instructions"] = server_instructions;
    return result;
}

Json text_content(std::string text)
{
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = std::move(text);
    return Json{{"content", Json::array({std::move(item)})}};
}

// A failed tool is still a successful JSON-RPC reply: the failure is told by isError inside the
// result, where the assistant can read the message, and not by the "error" member used for an
// unknown method.
Json tool_error(const std::string& message)
{
    Json result = text_content("Erreur : " + message);
    result["isError"] = true;
    return result;
}

Json tools_call_result(store::Store& store, SearchCache& cache, Json& request,
                       std::optional<std::string_view> refusal)
{
    // Comes before the name and arguments are looked at, so a refused call runs no tool and
    // touches neither store nor cache.
    if (refusal) return tool_error(std::string(*refusal));
    const Json* name = param(request, "name");
    Json* arguments = param(request, "arguments");
    // A view into the request, not a copy. It stays valid below because only the arguments,
    // another member, are moved out. A missing or non-string name becomes an empty one and is left
    // to the tool call to answer.
    const std::string_view tool = name && name->is_string()
                                      ? std::string_view(name->get_ref<const std::string&>())
                                      : std::string_view();
    auto text = call_mcp_tool_text(store, cache, tool, arguments ? std::move(*arguments) : Json::object());
    if (text) return text_content(std::move(*text));
    return tool_error(text.error().message());
}

} // namespace

std::optional<Json> handle_mcp_request(store::Store& store, Json request,
                                       std::optional<std::string_view> refusal, SearchCache* cache)
{
    // Batches are not part of the protocol any more: an array, like a number or a text, is no
    // request, and the client is told so rather than left waiting.
    if (!request.is_object()) return invalid_request_reply();
    auto id = request.find("id");
    // A message without an id is a notification, which JSON-RPC leaves unanswered. It is dropped
    // here before its method is read, so even a "tools/call" without an id runs nothing. An id
    // that is present but null still gets a reply.
    if (id == request.end()) return std::nullopt;

    auto method_member = request.find("method");
    const std::string_view method = method_member != request.end() && method_member->is_string()
                                        ? std::string_view(method_member->get_ref<const std::string&>())
                                        : std::string_view();

    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    // Copied with its type, since the client matches replies by it: 7 stays a number and "7" a
    // string.
    reply["id"] = *id;
    if (method == "initialize") {
        reply["result"] = initialize_result(request);
    } else if (method == "ping") {
        reply["result"] = Json::object();
    } else if (method == "tools/list") {
        reply["result"] = Json{{"tools", mcp_tool_definitions()}};
    } else if (method == "tools/call") {
        // Stands in when the caller gives no cache; it ends with this branch, so nothing is
        // carried over to the next call.
        SearchCache this_call;
        reply["result"] = tools_call_result(store, cache ? *cache : this_call, request, refusal);
    } else {
        Json error = Json::object();
        // JSON-RPC's code for a method not found. A missing or non-string method also ends here,
        // as an empty name.
        error["code"] = -32601;
        error["message"] = "unknown method " + echoed_text(method);
        reply["error"] = std::move(error);
    }
    return reply;
}

} // namespace tesmora::mcp
