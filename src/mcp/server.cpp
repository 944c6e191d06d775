#include "mcp/server.h"

#include "analysis/unicode.h"
#include "mcp/line_reader.h"
#include "mcp/message_parser.h"
#include "mcp/search_cache.h"
#include "platform/termination_signals.h"
#include "store/database_files.h"
#include "store/store.h"

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tesmora::mcp {
namespace {

// The reply line, its id written as the request wrote it.
std::string reply_text(const Json& reply, std::string_view raw_id)
{
    std::string text = compact_json(reply);
    constexpr std::string_view head = R"({"jsonrpc":"2.0","id":)";
    if (!raw_id.empty() && text.starts_with(head)) {
        text.replace(head.size(), compact_json(reply["id"]).size(), raw_id);
    }
    return text;
}

Result<void> write_reply(std::FILE* out, const Json& reply, std::string_view raw_id)
{
    std::string text = reply_text(reply, raw_id);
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

Json error_reply(int code, const char* message)
{
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = nullptr;
    reply["error"] = Json{{"code", code}, {"message", message}};
    return reply;
}

Json parse_error_reply()
{
    return error_reply(-32700, "parse error");
}

Json invalid_request_reply()
{
    return error_reply(-32600, "Invalid Request");
}

Json id_too_long_reply()
{
    static const std::string message =
        "Invalid Request: id longer than " + std::to_string(max_id_bytes) + " bytes";
    return error_reply(-32600, message.c_str());
}

std::string data_folder_replaced(const std::string& dir)
{
    return fmt::format("le dossier des données {0} a disparu ou a été remplacé depuis le démarrage de ce "
                       "serveur : il n'y lit et n'y écrit plus rien, relance tesmora mcp / the data folder "
                       "{0} was deleted or replaced since this server started: it reads and writes nothing "
                       "there any more, restart tesmora mcp",
                       dir);
}

Result<void> serve_mcp(store::Store& store, std::FILE* in, std::FILE* out, std::size_t max_line)
{
    LineReader reader(in, max_line);
    SearchCache summaries;
    const std::optional<store::FolderIdentity> opened = store::data_folder_identity(store.dir());
    std::optional<std::string> refusal;
    while (!termination_requested) {
        auto line = reader.next();
        if (!line) return std::unexpected(line.error());
        if (!*line || termination_requested) return {};
        std::string& text = (*line)->text;
        if (!(*line)->too_long && analysis::trim(text).empty()) continue;
        std::optional<Json> reply;
        std::string raw_id;
        if ((*line)->too_long) {
            reply = parse_error_reply();
        } else if (auto message = parse_message(text)) {
            // The line is of no more use once parsed: its memory goes before the request runs.
            std::string().swap(text);
            raw_id = std::move(message->raw_id);
            if (raw_id.size() > max_id_bytes) {
                reply = id_too_long_reply();
                raw_id.clear();
            } else {
                if (!refusal && opened && store::data_folder_identity(store.dir()) != opened) {
                    refusal = data_folder_replaced(store.dir().string());
                    // Best effort: the refusal stands whether or not the log could be emptied.
                    (void)store.empty_log_left_behind();
                }
                reply = handle_mcp_request(store, std::move(message->value), refusal, &summaries);
            }
        } else {
            reply = parse_error_reply();
        }
        if (reply) {
            if (auto written = write_reply(out, *reply, raw_id); !written) return written;
        }
    }
    return {};
}

Result<void> run_mcp_server()
{
    // From the start: a signal during the open ends the server before its first read.
    end_on_termination_signals();
    const auto dir = store::data_dir();
    auto store = store::Store::open(dir);
    if (!store) return std::unexpected(store::explain_open_failure(dir, std::move(store.error())));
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
