/*
 * Sends one JSON request through libcurl and reads the reply in two layers: the service's
 * envelope, then the JSON document inside its text blocks. ask_messages_api goes through key
 * check, address check, serialization, exchange, status, stop reason and answer, and the first
 * failure ends it. call_messages_api wraps it, so that an error from any of these steps passes
 * through without_key before it leaves. Each call makes its own curl handle; calls share only
 * curl's one-time global setup.
 */
#include "remember/messages_client.h"

#include "analysis/unicode.h"
#include "remember/api_failure.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <optional>

namespace tesmora::remember {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view messages_path = "/v1/messages";

// One overload for each curl type, since each has its own release function; unique_ptr does not
// call it on null.
struct CurlDeleter
{
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(char* s) const { curl_free(s); }
};
template <typename T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// Concurrent first calls wait here until the global setup is finished, so no handle is created
// before it.
void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback_host(std::string_view host)
{
    if (host == "[::1]") return true;
    in_addr v4{};
    const std::string h(host);
    return inet_pton(AF_INET, h.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part)
{
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK) return std::nullopt;
    // Curl allocated the string, so it is copied out and given back through curl_free.
    CurlPtr<char> owned(raw);
    return std::string(raw);
}

// The full address of the messages route, or the reason it may not be used. Plain http to anything
// but a loopback address would put the key on the network in clear.
struct Target
{
    std::string url;
    std::string scheme;
    bool loopback = false;
};

Result<Target> messages_target(std::string_view base_url)
{
    while (base_url.ends_with('/'))
        base_url.remove_suffix(1);
    const std::string url = fmt::format("{}{}", base_url, messages_path);
    // The address is taken apart by the library that will also connect to it, so the host checked
    // here is read as the transfer reads it.
    CurlPtr<CURLU> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return fail("adresse de l'API illisible");
    }
    const auto scheme = url_part(parsed.get(), CURLUPART_SCHEME);
    const auto host = url_part(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host) return fail("adresse de l'API illisible");
    const bool loopback = is_loopback_host(*host);
    if (*scheme == "https" || (*scheme == "http" && loopback)) return Target{url, *scheme, loopback};
    return fail("adresse de l'API refusée : https obligatoire");
}

// Beneath the client's description, what the kind of a failure below HTTP is (api_failure.h).
std::optional<std::string_view> transport_cause(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return timed_out_cause;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return unreachable_cause;
    default:
        return std::nullopt;
    }
}

// Every copy of the key in the error's messages replaced, whatever echoed it (a service that
// quotes the header it refused, a proxy's page). A key shorter than any the service issues is
// left alone: it would match inside ordinary words.
constexpr std::size_t shortest_hidden_key = 8;

// Goes through the whole chain, since the key may be quoted in an outer message as well as in a
// cause.
Error without_key(Error error, std::string_view key)
{
    if (key.size() < shortest_hidden_key) return error;
    for (std::string& message : error.chain) {
        for (auto at = message.find(key); at != std::string::npos; at = message.find(key, at + 1))
            message.replace(at, key.size(), "…");
    }
    return error;
}

// Curl calls this once for each piece of the body, so pieces are appended. Returning another
// number than the bytes received would make curl abort the transfer.
size_t append_body(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct HttpReply
{
    long status = 0;
    std::string body;
};

Result<HttpReply> post_json(const Target& target, std::string_view key, const std::string& body,
                            std::chrono::milliseconds timeout)
{
    init_curl_once();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl) return fail("client HTTP indisponible");

    curl_slist* raw_headers = nullptr;
    const std::string key_header = fmt::format("x-api-key: {}", key);
    for (const char* line :
         {key_header.c_str(), "anthropic-version: 2026-10-21",
          "anthropic-beta: server-side-fallback-2026-07-01", "content-type: application/json",
          // No "Expect: 100-continue" round trip before large bodies.
          "Expect:"}) {
        // On failure curl_slist_append returns null and leaves the old list as it was, so that
        // list must be freed here: no CurlPtr owns it yet.
        curl_slist* grown = curl_slist_append(raw_headers, line);
        if (!grown) {
            curl_slist_free_all(raw_headers);
            return fail("client HTTP indisponible");
        }
        raw_headers = grown;
    }
    CurlPtr<curl_slist> headers(raw_headers);

    HttpReply reply;
    char error_text[CURL_ERROR_SIZE] = {0};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, target.url.c_str());
    // Holds the transfer to the scheme that messages_target accepted.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, target.scheme.c_str());
    // A redirect would carry the key's header to whatever host it names.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Turns off every proxy, those from environment variables included; otherwise a plain http
    // request meant for this machine could carry the key to a proxy elsewhere.
    if (target.loopback) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    // Keeps curl from using signals for its time limits, which is not sound in a process with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Without this, connecting would stop at curl's default of 300 s even under a longer timeout.
    // The limit above still covers the whole exchange.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // Curl keeps this pointer without copying, so the body must outlive the transfer. The same
    // holds for the header list, the reply and the error buffer.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);

    const CURLcode code = curl_easy_perform(h);
    if (code != CURLE_OK) {
        // The buffer holds the detailed description when curl wrote one; otherwise the general
        // text for the code is used.
        Error error(error_text[0] != '\0' ? std::string(error_text) : std::string(curl_easy_strerror(code)));
        if (const auto cause = transport_cause(code)) error.chain.emplace_back(*cause);
        return fail(std::move(error));
    }
    // An HTTP error status also arrives here as a successful transfer; the caller judges the
    // status.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

std::string error_reply_message(const std::string& body)
{
    // With exceptions off, a body that is not JSON, such as a proxy's HTML page, gives a discarded
    // value. That is no object, so the general word is returned.
    const json value = json::parse(body, nullptr, false);
    if (value.is_object()) {
        const auto error = value.find("error");
        if (error != value.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string()) return message->get<std::string>();
        }
    }
    return "erreur";
}

// The model's text blocks, in order and without separators.
std::string answer_text(const json& reply)
{
    std::string text;
    const auto content = reply.find("content");
    if (content == reply.end() || !content->is_array()) return text;
    for (const json& block : *content) {
        if (!block.is_object()) continue;
        const auto type = block.find("type");
        const auto piece = block.find("text");
        // A block of another type is passed over, not treated as an error. Comparing a `type` that
        // is no string simply gives unequal.
        if (type == block.end() || *type != "text" || piece == block.end() || !piece->is_string()) continue;
        text += piece->get_ref<const std::string&>();
    }
    return text;
}

bool has_control_byte(std::string_view text)
{
    for (char c : text) {
        // Where char is signed, a byte of 0x80 or more would be negative and wrongly count as
        // below 0x20.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return true;
    }
    return false;
}

Result<MessagesReply> ask_messages_api(std::string_view key, json body, const MessagesEndpoint& endpoint)
{
    // A line break inside the key would end the header early and start another one.
    if (has_control_byte(key)) return fail("clé API invalide");
    auto target = messages_target(endpoint.base_url);
    if (!target) return fail(target.error());

    // The default error handler would throw on invalid UTF-8.
    const std::string wire = body.dump(-1, ' ', false, json::error_handler_t::replace);
    // Drops the JSON tree, so that only its serialized form is held during the exchange.
    body = json();

    auto http = post_json(*target, key, wire, endpoint.timeout);
    if (!http) return fail(http.error());

    // Redirects are not followed, so a 3xx reply goes on to the JSON parsing below.
    if (http->status >= 400) {
        return fail(fmt::format("API {} : {}", http->status, error_reply_message(http->body)));
    }

    json reply;
    try {
        reply = json::parse(http->body);
    } catch (const json::exception& e) {
        return fail(e.what());
    }

    // The stop reason comes before the text: a number 123 cut to "12" would still parse and pass
    // for a full answer.
    if (reply.is_object()) {
        const auto stop = reply.find("stop_reason");
        if (stop != reply.end() && *stop == "max_tokens") return fail("réponse coupée (max_tokens)");
        if (stop != reply.end() && *stop == "refusal") return MessagesReply{MessagesReply::Refused{}};
    }

    const std::string text = reply.is_object() ? answer_text(reply) : std::string();
    try {
        // This second parse reads what the model wrote. A reply without text blocks gives an empty
        // text, which is no JSON document and ends in the error below.
        return MessagesReply{MessagesReply::Answer{json::parse(text)}};
    } catch (const json::exception& e) {
        return fail(Error(e.what()).context("réponse illisible"));
    }
}

} // namespace

Result<MessagesReply> call_messages_api(std::string_view api_key, json body, const MessagesEndpoint& endpoint)
{
    // The trimmed key is used both for sending and for hiding: with its outer blanks it would not
    // match the copy echoed in an error.
    const std::string_view key = analysis::trim(api_key);
    auto reply = ask_messages_api(key, std::move(body), endpoint);
    if (!reply) return fail(without_key(std::move(reply.error()), key));
    return reply;
}

} // namespace tesmora::remember
