/*
 * Runs blocking HTTP requests, one at a time, on a libcurl handle kept between them. The
 * constructor sets the options that hold for every request; get and post_json set the method,
 * headers and body, then hand over to perform, which resets the state of the previous request.
 * During the transfer libcurl calls back into Impl to open a socket, deliver body data and ask
 * whether to go on. The flags those callbacks leave let perform name a failure more precisely than
 * libcurl's code does.
 */
#include "sync/http_client.h"

#include "error/causes.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace tesmora::sync {

namespace {

void global_init()
{
    // Clients may be created on several threads at once, and libcurl's global set-up is not
    // thread-safe in every build.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string ip_text(const struct sockaddr* address)
{
    // Stays empty for a family other than IPv4 or IPv6, and the address filter then receives that
    // empty text.
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

// libcurl's text for a failure below HTTP, with the cause named that the user can act on.
Error transport_error(CURLcode code)
{
    Error error(curl_easy_strerror(code));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return causes::with_cause(std::move(error), causes::timed_out);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return causes::with_cause(std::move(error), causes::unreachable);
    // An abandoned request ends here too, with libcurl's text and no added cause.
    default:
        return error;
    }
}

} // namespace

// Held by pointer so that its address survives a move of the HttpClient: libcurl keeps that
// address as the callbacks' user data.
struct HttpClient::Impl
{
    HttpClientOptions options;
    CURL* curl = nullptr;
    std::string body;
    std::size_t limit = 0; // of the request under way
    bool too_long = false;
    bool refused = false;

    static size_t on_data(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Impl*>(user);
        size_t n = size * count;
        // The body never exceeds the limit, so the subtraction cannot wrap, whereas adding the
        // sizes could. With a limit of 10 and 8 bytes held, 2 more are kept and 3 stop the
        // transfer: returning 0 for a non-empty chunk makes libcurl fail.
        if (n > self->limit - self->body.size()) {
            self->too_long = true;
            return 0;
        }
        self->body.append(data, n);
        return n;
    }

    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Impl*>(user);
        // A non-zero return makes libcurl abort the transfer.
        return self->options.cancel && self->options.cancel->load() ? 1 : 0;
    }

    static curl_socket_t on_open_socket(void* user, curlsocktype, struct curl_sockaddr* address)
    {
        auto* self = static_cast<Impl*>(user);
        // Judges the resolved address about to be used, not the host name in the URL. A connection
        // kept from an earlier request opens no socket and so does not come back here.
        if (self->options.allow_address && !self->options.allow_address(ip_text(&address->addr))) {
            self->refused = true;
            return CURL_SOCKET_BAD;
        }
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }

    Result<HttpReply> perform(const std::string& url, std::size_t reply_limit)
    {
        body.clear();
        limit = std::min(reply_limit, options.max_reply_bytes);
        too_long = false;
        refused = false;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // A reply that announces more is refused before any of it is read.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<std::size_t>(limit, INT64_MAX)));
        CURLcode code = curl_easy_perform(curl);
        if (code != CURLE_OK) {
            // An announced length over the limit gives the libcurl code; a body that outgrows it
            // without such an announcement sets the flag. Both flags are tested before the general
            // mapping, which would hide the reason.
            if (too_long || code == CURLE_FILESIZE_EXCEEDED)
                return fail(fmt::format("réponse trop longue (plus de {} octets) / reply too long", limit));
            if (refused) return fail("address not allowed");
            return fail(transport_error(code));
        }
        HttpReply reply;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
        // The moved-from string is cleared by the next perform before it is used again.
        reply.body = std::move(body);
        return reply;
    }
};

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>())
{
    global_init();
    impl_->options = std::move(options);
    CURL* curl = curl_easy_init();
    impl_->curl = curl;
    // The client still exists without a handle; get and post_json then fail with "curl".
    if (!curl) return;
    // Keeps libcurl from using signals for time-outs, which is unsafe in a threaded process.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(impl_->options.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(impl_->options.total_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    // Peers sit on the local or private network, where a configured proxy cannot reach them.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::on_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, impl_.get());
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, impl_.get());
    // The progress callback runs only with this at 0; otherwise `cancel` would go unnoticed.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Impl::on_open_socket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, impl_.get());
}

HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

HttpClient::~HttpClient()
{
    // A moved-from client has a null impl_, and a failed set-up a null handle.
    if (impl_ && impl_->curl) curl_easy_cleanup(impl_->curl);
}

Result<HttpReply> HttpClient::get(const std::string& url, std::size_t reply_limit)
{
    if (!impl_->curl) return fail("curl");
    // Takes the handle back from the POST mode a previous post_json left.
    curl_easy_setopt(impl_->curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(impl_->curl, CURLOPT_HTTPHEADER, nullptr);
    return impl_->perform(url, reply_limit);
}

Result<HttpReply> HttpClient::post_json(const std::string& url, std::string_view body,
                                        std::size_t reply_limit)
{
    if (!impl_->curl) return fail("curl");
    struct curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(impl_->curl, CURLOPT_POST, 1L);
    // Not a C string: curl reads the size given just below, never up to a terminator.
    curl_easy_setopt(impl_->curl, CURLOPT_POSTFIELDS,
                     body.data()); // NOLINT(bugprone-suspicious-stringview-data-usage)
    curl_easy_setopt(impl_->curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(impl_->curl, CURLOPT_HTTPHEADER, headers);
    auto reply = impl_->perform(url, reply_limit);
    // libcurl holds pointers to the header list and the body, not copies. Both must outlive
    // perform, and both are detached here before the list is freed and the caller's buffer can go
    // away.
    curl_easy_setopt(impl_->curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(impl_->curl, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);
    return reply;
}

bool HttpClient::address_refused() const
{
    return impl_->refused;
}

} // namespace tesmora::sync
