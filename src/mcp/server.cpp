#include "mcp/server.h"

#include "analysis/unicode.h"
#include "mcp/line_reader.h"
#include "platform/termination_signals.h"
#include "store/store.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tesmora::mcp {
namespace {

// Values nested deeper than this are refused as unparseable: writing the copied `id` back and
// freeing the value both recurse, and a hostile line must not exhaust the stack.
constexpr int max_nesting = 128;

int nesting_depth(std::string_view text)
{
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"')
            in_string = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

std::optional<Json> parse_line(std::string_view line)
{
    // The parser would skip a byte-order mark, which is no JSON white space.
    if (line.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    if (nesting_depth(line) > max_nesting) return std::nullopt;
    Json value = Json::parse(line, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

Result<void> write_reply(std::FILE* out, const Json& reply)
{
    std::string text = compact_json(reply);
    text.push_back('\n');
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        int error = errno != 0 ? errno : EIO;
        return fail(std::string("écriture impossible / write failed: ") + std::strerror(error));
    }
    return {};
}

// The protocol's own copy of standard output; descriptor 1 then leads to standard error, so that a
// stray print of any library can never slip between two replies.
std::FILE* take_protocol_output()
{
    std::fflush(stdout);
    int protocol = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (protocol < 0) return nullptr;
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
    std::FILE* out = ::fdopen(protocol, "w");
    if (out == nullptr) ::close(protocol);
    return out;
}

// Set by the termination signals: the request under way is answered, and the next line is not
// read.
volatile std::sig_atomic_t termination_requested = 0;
int null_input = -1;

// Only async-signal-safe calls: the flag, and /dev/null put in place of standard input, so that
// the read the server waits in (restarted after the handler) meets the end of the input instead
// of waiting for a line that may never come.
void on_termination_signal(int)
{
    termination_requested = 1;
    const int saved = errno;
    if (null_input >= 0) ::dup2(null_input, STDIN_FILENO);
    errno = saved;
}

void end_on_termination_signals()
{
    null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    platform::handle_termination_signals(on_termination_signal);
}

} // namespace

Json parse_error_reply()
{
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = nullptr;
    reply["error"] = Json{{"code", -32700}, {"message", "parse error"}};
    return reply;
}

Result<void> serve_mcp(store::Store& store, std::FILE* in, std::FILE* out)
{
    LineReader reader(in);
    while (!termination_requested) {
        auto line = reader.next();
        if (!line) return std::unexpected(line.error());
        if (!*line || termination_requested) return {};
        const std::string& text = **line;
        if (analysis::trim(text).empty()) continue;
        std::optional<Json> reply;
        if (auto request = parse_line(text))
            reply = handle_mcp_request(store, *request);
        else
            reply = parse_error_reply();
        if (reply) {
            if (auto written = write_reply(out, *reply); !written) return written;
        }
    }
    return {};
}

Result<void> run_mcp_server()
{
    // From the start: a signal during the open ends the server before its first read.
    end_on_termination_signals();
    auto store = store::Store::open(store::data_dir());
    if (!store) return std::unexpected(store.error());
    std::signal(SIGPIPE, SIG_IGN);
    std::FILE* out = take_protocol_output();
    if (out == nullptr)
        return fail(std::string("sortie standard indisponible / no standard output: ") +
                    std::strerror(errno));
    auto served = serve_mcp(*store, stdin, out);
    // A close that fails cannot lose a reply: each one was flushed when written.
    std::fclose(out);
    return served;
}

} // namespace tesmora::mcp
