#pragma once
// One request to the sync server as its routes see it, and the JSON reply they give, apart from
// the HTTP library so that the routes read as plain functions.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace tesmora::sync {

struct SyncRequest
{
    std::string_view target;      // raw request target: path, then "?" and the query
    std::string_view body;        // already bounded by the server
    std::string_view remote_addr; // the peer's IP address, empty when unknown
};

struct SyncReply
{
    int status = 200;
    std::string body; // compact JSON, sent as application/json
};

// The reply with `json` written compactly, keys in insertion order.
SyncReply respond_json(int status, const nlohmann::ordered_json& json);

// The path and the query of a target, cut at its first "?".
std::pair<std::string_view, std::string_view> split_target(std::string_view target);

} // namespace tesmora::sync
