#include "sync/sync_server.h"

#include "records/records_json.h"
#include "store/store.h"
#include "sync/changes.h"
#include "sync/pairing.h"
#include "sync/request_deadlines.h"
#include "sync/route_bodies.h"
#include "sync/sync_code.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesmora::sync {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view pairing_path = "/v1/jumeler";

SyncReply not_found()
{
    return respond_json(404, json{{"error", "not found"}});
}

// The highest revision lets a peer whose cursor is above it see that this store went back (its
// folder restored from a backup) and start again from the beginning.
SyncReply answer_hello(store::Store& store)
{
    int64_t highest = 0;
    auto read = store.read_transaction([&]() -> Result<void> {
        auto notes = store.highest_note_rev();
        if (!notes) return fail(notes.error());
        auto images = store.highest_image_rev();
        if (!images) return fail(images.error());
        highest = std::max(*notes, *images);
        return {};
    });
    if (!read) return respond_json(500, json{{"error", read.error().message()}});
    return respond_json(200,
                        json{{"device", ensure_device_id(store)}, {"push", true}, {"highest_rev", highest}});
}

SyncReply answer_changes(store::Store& store, const SyncCode& code, std::string_view query)
{
    auto batch = collect_changes_since(store, code, read_since(query));
    if (!batch) return respond_json(500, json{{"error", batch.error().message()}});
    // Written around the records' own text: the reply carries megabytes of Base64.
    std::string body =
        "{\"device\":" + records::write_json(json(ensure_device_id(store)), records::JsonLayout::compact) +
        ",\"records\":[";
    for (std::size_t i = 0; i < batch->records.size(); ++i) {
        if (i) body += ',';
        body += record_json(batch->records[i]);
    }
    body += batch->more ? "],\"more\":true}" : "],\"more\":false}";
    // The versions served are what the peer's next changes grow from. Failing to keep that costs
    // only a merge against an older shared version later: the reply goes all the same.
    std::vector<SentNote> notes;
    for (auto& note : batch->notes) {
        if (note) notes.push_back(std::move(*note));
    }
    (void)keep_sent(store, notes);
    return SyncReply{200, std::move(body)};
}

SyncReply answer_push(store::Store& store, const SyncCode& code, std::string_view body,
                      ServerCounters& counters)
{
    // Read as the text goes, never as a tree of the whole body. A body that is not a push applies
    // nothing.
    auto list = parse_push_records(body);
    const std::vector<records::Record> records = list ? std::move(*list) : std::vector<records::Record>();
    auto applied = apply_records(store, code, records);
    if (!applied) return respond_json(500, json{{"error", applied.error().message()}});
    if (applied->written) counters.applied.fetch_add(applied->written);
    counters.skipped.add(applied->unusable);
    return respond_json(200, json{{"applied", applied->written}});
}

// Refused rather than cut: a cut push would read as empty and be answered as applied.
SyncReply body_too_large()
{
    return respond_json(413, json{{"error", "too large"}});
}

bool reads_body_in_pieces(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

void send(httplib::Response& res, const SyncReply& reply)
{
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
}

} // namespace

int64_t read_since(std::string_view query)
{
    while (true) {
        auto amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        if (piece.starts_with("since=")) {
            std::string_view value = piece.substr(6);
            if (value.starts_with('+')) {
                value.remove_prefix(1);
                if (value.starts_with('-')) return 0;
            }
            int64_t since = 0;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), since);
            if (value.empty() || ec != std::errc() || end != value.data() + value.size()) return 0;
            return since;
        }
        if (amp == std::string_view::npos) return 0;
        query.remove_prefix(amp + 1);
    }
}

SyncReply answer_sync_request(store::Store& store, const SyncRequest& request, ServerCounters& counters,
                              std::chrono::milliseconds pair_delay)
{
    auto [path, query] = split_target(request.target);
    if (path == pairing_path) return handle_pair_request(store, request, pair_delay);

    auto code = load_sync_code(store);
    if (!code) return respond_json(404, json{{"error", "no vault"}});
    std::string prefix = "/v1/" + vault_id(*code) + "/";
    if (!path.starts_with(prefix)) return not_found();
    std::string_view route = path.substr(prefix.size());
    if (route == "hello") return answer_hello(store);
    if (route == "changes") return answer_changes(store, *code, query);
    if (route == "push") return answer_push(store, *code, request.body, counters);
    return not_found();
}

SyncServer::SyncServer() = default;

SyncServer::~SyncServer()
{
    // The library closes the socket only once it has listened on it.
    if (!listened_ && socket_ >= 0) ::close(socket_);
}

std::unique_ptr<SyncServer> SyncServer::bind(const std::string& host, uint16_t port)
{
    std::unique_ptr<SyncServer> bound(new SyncServer());
    bound->server_ = std::make_unique<httplib::Server>();
    int socket = -1;
    // The library's default options share the port (SO_REUSEPORT); address reuse alone still
    // refuses a second listener.
    bound->server_->set_socket_options([&socket](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Replies leave as headers then body, two writes: without this the body would wait for
        // the peer's delayed acknowledgement. Accepted connections inherit it.
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        socket = sock;
    });
    if (port == 0) {
        // The system's choice, read back.
        int chosen = bound->server_->bind_to_any_port(host);
        if (chosen <= 0) return nullptr;
        port = static_cast<uint16_t>(chosen);
    } else if (!bound->server_->bind_to_port(host, port)) {
        return nullptr;
    }
    bound->socket_ = socket;
    bound->port_ = port;
    return bound;
}

void SyncServer::stop()
{
    server_->stop();
}

void run_sync_server(const std::filesystem::path& data_dir, SyncServer& bound, ServerCounters& counters,
                     const ServerOptions& options)
{
    auto opened = store::Store::open(data_dir);
    if (!opened) {
        // Never listened on, so the library will not close it: release the port here.
        ::close(bound.socket_);
        bound.socket_ = -1;
        return;
    }
    bound.listened_ = true;
    store::Store& store = *opened;
    httplib::Server& server = *bound.server_;

    // Requests are read side by side, each within its deadline, and answered one at a time on one
    // store connection. One request per connection: the deadline covers a connection's only head
    // and body.
    const uint16_t port = bound.port_;
    server.new_task_queue = [&options, port] {
        return new RequestDeadlines(options.readers, options.request_deadline, port);
    };
    std::mutex handling;
    server.set_payload_max_length(options.max_body);
    server.set_keep_alive_max_count(1);

    auto pairing_refused = [](const httplib::Request& req) {
        return split_target(req.target).first == pairing_path && !is_pairing_source_allowed(req.remote_addr);
    };
    auto refuse_source = [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(handling);
        send(res,
             handle_pair_request(store, SyncRequest{req.target, {}, req.remote_addr}, options.pair_delay));
    };
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        // A stranger's pairing request is refused before its body is read.
        if (pairing_refused(req)) {
            refuse_source(req, res);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Bodies are bounded by the handlers below, which read them piece by piece. The library
        // would read the body of any other method whole, however long when it comes in chunks or
        // compressed: such a request is refused unread.
        if (!reads_body_in_pieces(req.method) &&
            (req.has_header("Transfer-Encoding") || req.has_header("Content-Encoding"))) {
            send(res, body_too_large());
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_expect_100_continue_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (pairing_refused(req)) {
            refuse_source(req, res);
            return res.status;
        }
        if (req.has_header("Content-Length") &&
            req.get_header_value<uint64_t>("Content-Length") > options.max_body) {
            send(res, body_too_large());
            return res.status;
        }
        return 100;
    });

    auto answer = [&](const httplib::Request& req, std::string_view body, httplib::Response& res) {
        RequestDeadlines::mark_request_read();
        std::lock_guard lock(handling);
        send(res, answer_sync_request(store, SyncRequest{req.target, body, req.remote_addr}, counters,
                                      options.pair_delay));
    };
    auto without_body = [&](const httplib::Request& req, httplib::Response& res) {
        answer(req, req.body, res);
    };
    auto with_body = [&](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) {
        if (req.has_header("Content-Length") &&
            req.get_header_value<uint64_t>("Content-Length") > options.max_body) {
            send(res, body_too_large());
            res.set_header("Connection", "close");
            return;
        }
        std::string body;
        bool too_long = false;
        bool read = reader([&](const char* data, std::size_t length) {
            if (body.size() + length > options.max_body) {
                too_long = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (too_long) {
            send(res, body_too_large());
            res.set_header("Connection", "close");
            return;
        }
        if (!read) {
            send(res, respond_json(400, json{{"error", "body"}}));
            return;
        }
        answer(req, body, res);
    };
    // Every route answers any method.
    server.Get(".*", without_body);
    server.Options(".*", without_body);
    server.Post(".*", with_body);
    server.Post(".*", without_body);
    server.Put(".*", with_body);
    server.Put(".*", without_body);
    server.Patch(".*", with_body);
    server.Patch(".*", without_body);
    server.Delete(".*", with_body);
    server.Delete(".*", without_body);
    server.listen_after_bind();
}

} // namespace tesmora::sync
