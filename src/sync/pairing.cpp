/*
 * Handles both ends of pairing, with JSON bodies over HTTP. On the answering side a request passes
 * the address check, then its digits are compared with the offer held in the store's metadata; a
 * match withdraws the offer before the sync code goes out, a mismatch raises a failure count kept
 * there too. On the asking side the typed digits are posted, and nothing is stored until the reply
 * has parsed into a sync code. The two sides share the address check and the digit filter, so they
 * judge addresses and codes alike.
 */
#include "sync/pairing.h"

#include "analysis/unicode.h"
#include "records/records_json.h"
#include "store/store.h"
#include "sync/http_client.h"
#include "sync/peers.h"
#include "sync/sync_code.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <arpa/inet.h>

#include <charconv>
#include <thread>

namespace tesmora::sync {

namespace {

using json = nlohmann::ordered_json;

bool ipv4_allowed(const uint8_t* b)
{
    return b[0] == 127 || (b[0] == 100 && b[1] >= 64 && b[1] <= 127);
}

std::optional<int64_t> read_i64(const std::optional<std::string>& text)
{
    if (!text) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text has to be one number: from_chars stops at the first other character, so "12x"
    // gives nothing, as do an empty text and a value beyond int64_t.
    if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

SyncReply refused_source()
{
    return respond_json(403, json{{"erreur", "tailscale"}, {"texte", "jumelage seulement par Tailscale"}});
}

SyncReply refused_code(std::chrono::milliseconds delay)
{
    std::this_thread::sleep_for(delay);
    return respond_json(403, json{{"erreur", "code"}, {"texte", "code de jumelage invalide ou expiré"}});
}

} // namespace

bool is_pairing_source_allowed(std::string_view ip)
{
    // inet_pton needs a terminated string, which a string_view does not promise.
    std::string text(ip);
    uint8_t v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) == 1) return ipv4_allowed(v4);
    uint8_t v6[16];
    if (inet_pton(AF_INET6, text.c_str(), v6) != 1) return false;
    static constexpr uint8_t loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static constexpr uint8_t tailscale[6] = {0xfd, 0x7a, 0x11, 0x5c, 0xa1, 0xe0};
    if (std::equal(v6, v6 + 16, loopback)) return true;
    if (std::equal(v6, v6 + 12, mapped)) return ipv4_allowed(v6 + 12);
    return std::equal(v6, v6 + 6, tailscale);
}

std::optional<PairCode> load_active_pair_code(const store::Store& store)
{
    auto code = store.meta_get("pair_code");
    if (!code || code->size() != 6) return std::nullopt;
    auto until = read_i64(store.meta_get("pair_until"));
    // An offer has ended once the clock reaches `until` exactly; a missing or unreadable end
    // counts as ended.
    if (!until || *until <= records::now_millis()) return std::nullopt;
    return PairCode{*code, *until};
}

std::string keep_digits(std::string_view text)
{
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

SyncReply handle_pair_request(store::Store& store, const SyncRequest& request,
                              std::chrono::milliseconds delay)
{
    if (request.remote_addr.empty() || !is_pairing_source_allowed(request.remote_addr))
        return refused_source();

    std::string received;
    // With exceptions off, bad JSON comes back as a discarded value. `received` then stays empty
    // and, while an offer is open, counts as a failed try like a wrong code.
    json body = json::parse(request.body.substr(0, pair_body_limit), nullptr, false);
    if (!body.is_discarded() && body.is_object()) {
        auto member = body.find("code");
        if (member != body.end() && member->is_string())
            received = keep_digits(member->get_ref<const std::string&>());
    }

    auto offer = load_active_pair_code(store);
    auto code = load_sync_code(store);
    // The same reply as for a wrong code, so the sender is not told whether an offer is open; no
    // try is counted.
    if (!offer || !code) return refused_code(delay);

    // The sizes are compared first because CRYPTO_memcmp reads that many bytes from both; its time
    // does not depend on where they differ.
    bool same = received.size() == offer->code.size() &&
                CRYPTO_memcmp(received.data(), offer->code.data(), received.size()) == 0;
    if (same) {
        // The offer works once; when it cannot be withdrawn it is not honoured.
        if (!store.meta_set("pair_code", "")) return refused_code(delay);
        return respond_json(200,
                            json{{"coffre", format_sync_code(*code)}, {"appareil", ensure_device_id(store)}});
    }
    // A missing or unreadable count reads as 0. The fourth failure stores 4 and leaves the offer
    // open; the fifth makes 5 and ends it.
    int64_t tries = read_i64(store.meta_get("pair_tries")).value_or(0) + 1;
    // A try that cannot be counted ends the offer, so a failing store never lets guesses go
    // uncounted; the refusal stands either way.
    if (!store.meta_set("pair_tries", std::to_string(tries)) || tries > 4)
        (void)store.meta_set("pair_code", "");
    return refused_code(delay);
}

Result<SyncCode> read_pair_answer(long status, std::string_view body)
{
    json answer = json::parse(body, nullptr, false);
    // Tested before the parse result, so that an error reply that is not JSON reads as a refusal
    // and not as an unreadable answer.
    if (status >= 400) {
        if (!answer.is_discarded() && answer.is_object()) {
            auto texte = answer.find("texte");
            if (texte != answer.end() && texte->is_string()) return fail(texte->get<std::string>());
        }
        return fail("refusé");
    }
    if (answer.is_discarded()) return fail("réponse illisible");
    std::string coffre;
    if (answer.is_object()) {
        auto member = answer.find("coffre");
        if (member != answer.end() && member->is_string()) coffre = member->get<std::string>();
    }
    return parse_sync_code(coffre);
}

Result<void> pair_with_server(store::Store& store, std::string_view address, std::string_view typed_code)
{
    HttpClient client(HttpClientOptions{
        .connect_timeout = std::chrono::seconds(4),
        .total_timeout = std::chrono::seconds(60),
        .allow_address = [](std::string_view ip) { return is_pairing_source_allowed(ip); },
    });
    std::string body =
        records::write_json(json{{"code", keep_digits(typed_code)}}, records::JsonLayout::compact);
    auto reply = client.post_json(peer_base_url(address) + "/v1/jumeler", body, pair_body_limit);
    if (!reply) {
        // An address turned down by the filter also arrives as a failed reply, so it is told apart
        // before the general error.
        if (client.address_refused()) return fail("jumelage seulement par Tailscale");
        // The transport's own error stays beneath, with the cause it names.
        return fail(reply.error().context(fmt::format("serveur injoignable : {}", reply.error().message())));
    }

    auto code = read_pair_answer(reply->status, reply->body);
    if (!code) return fail(code.error());
    if (auto saved = save_sync_code(store, *code); !saved) return fail(saved.error());
    if (auto saved = save_sync_peers(store, {std::string(analysis::trim(address))}); !saved)
        return fail(saved.error());
    return {};
}

} // namespace tesmora::sync
