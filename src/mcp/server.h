#pragma once
// The MCP server: JSON-RPC 2.0 over standard input and output, one message a line, answered from
// the store's current content. Nothing is kept between messages.

#include "error/result.h"
#include "mcp/json.h"
#include "mcp/line_reader.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::mcp {

class SearchCache;

// The whole work of `tesmora mcp`: opens the store of the data directory and serves standard input
// until it ends (success). Only replies reach standard output: whatever else the process might
// print there is sent to standard error. A vanished client is a write error, not a signal.
// SIGTERM, SIGHUP and SIGINT end it cleanly (success): the request under way is answered and
// written, no further line is read, and the store is closed.
Result<void> run_mcp_server();

// Serves the lines of `in` and writes the replies to `out` until `in` ends. Stops with an error when
// `in` cannot be read, holds a line that is not UTF-8, or `out` cannot be written. A line longer
// than `max_line` bytes is answered as unparseable, and the next line is read. Before each request
// the data folder is looked at as the window does: once it or its database was deleted or replaced
// (another database moved in, a new store made at the path), the connection writes into files that
// no other program reads any more, so every tool call is refused from then on, saying why.
Result<void> serve_mcp(store::Store& store, std::FILE* in, std::FILE* out,
                       std::size_t max_line = max_line_bytes);

// An id whose text is longer than this is not echoed: the request is refused as invalid, with a
// null id. The ids clients send are short numbers and texts.
inline constexpr std::size_t max_id_bytes = 256;

// The reply to one parsed message, or none for a notification (an object without `id`), which
// runs nothing. A value that is no object (a batch, a number) is an invalid request. The texts of
// the message are moved into the tool that takes them. With `refusal`, every tool call is answered
// with that error instead of running. `cache` holds the summaries of notes the server showed
// before (serve_mcp keeps one for its whole life); without it, a call makes its own.
std::optional<Json> handle_mcp_request(store::Store& store, Json request,
                                       std::optional<std::string_view> refusal = std::nullopt,
                                       SearchCache* cache = nullptr);

// Why the server no longer reads or writes its store: the data folder `dir` or its database was
// deleted or replaced since the server opened it.
std::string data_folder_replaced(const std::string& dir);

// The reply written for a line that is not one JSON value.
Json parse_error_reply();
// The reply to a message that is no request object.
Json invalid_request_reply();
// The reply to a request whose id is longer than max_id_bytes.
Json id_too_long_reply();

} // namespace tesmora::mcp
