/*
 * Checks how a new device obtains the sync code from one that already holds it. The lower tests
 * call the address filter, the digit filter and the request handler directly. The last ones run
 * the pairing client, once against a live service on loopback and once with an address it must
 * refuse. The offer is shared state in the store's meta entries: `pair_code` and `pair_until` must
 * both be set before a request can succeed, and `pair_tries` counts the wrong attempts.
 */
#include "error/causes.h"
#include "sync/pairing.h"
#include "sync/peers.h"
#include "sync/sync_service.h"

#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;
using testing::code_from;
using testing::Device;

TEST(PairingSource, LoopbackAndTailscaleRangesOnly)
{
    struct Case
    {
        const char* ip;
        bool allowed;
    };
    for (const Case& c : {
             Case{"127.0.0.1", true},
             Case{"127.255.0.9", true},
             Case{"100.101.102.103", true},
             Case{"100.64.0.0", true},
             Case{"100.127.255.255", true},
             Case{"100.63.255.255", false},
             Case{"100.128.0.1", false},
             Case{"192.168.1.20", false},
             Case{"10.0.0.1", false},
             Case{"::1", true},
             Case{"fd7a:115c:a1e0::1", true},
             Case{"fd7a:115c:a1e1::1", false},
             Case{"::ffff:127.0.0.1", true},
             Case{"::ffff:100.100.1.1", true},
             Case{"::ffff:192.168.1.2", false},
             Case{"fe80::1", false},
             Case{"", false},
             Case{"localhost", false},
             Case{"127.0.0.1 ", false},
         }) {
        EXPECT_EQ(is_pairing_source_allowed(c.ip), c.allowed) << c.ip;
    }
}

// Digits means the ASCII ones: Arabic-Indic digits are dropped like any other character, not
// converted.
TEST(PairingSource, KeepDigits)
{
    EXPECT_EQ(keep_digits(" 12-34 5a6 "), "123456");
    EXPECT_EQ(keep_digits("١٢٣"), "");
}

// A device that holds a sync code and has an offer open for ten minutes. Requests go straight to
// the handler, so no socket or service takes part.
class PairOffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(save_sync_code(device.store, code));
        offer("482913", records::now_millis() + 600'000);
    }
    // `until` is in milliseconds on the clock of `records::now_millis`. A second call replaces the
    // offer but leaves `pair_tries` as it was.
    void offer(const std::string& pair_code, int64_t until)
    {
        ASSERT_TRUE(device.store.meta_set("pair_code", pair_code));
        ASSERT_TRUE(device.store.meta_set("pair_until", std::to_string(until)));
    }
    // The defaults are an accepted source and no delay, so a test that doesn't name them gets
    // neither a refusal for its address nor a wait.
    SyncReply ask(std::string_view body, std::string_view from = "100.101.102.103",
                  std::chrono::milliseconds delay = 0ms)
    {
        return handle_pair_request(device.store, SyncRequest{"/v1/jumeler", body, from}, delay);
    }

    const SyncCode code = code_from(31);
    Device device;
    // One body serves for every refusal that concerns the code, so the asker can't tell a wrong
    // code from a spent or expired offer.
    const std::string refused = R"({"erreur":"code","texte":"code de jumelage invalide ou expiré"})";
};

TEST_F(PairOffer, TheRightCodeAnswersTheSyncCodeOnce)
{
    SyncReply reply = ask(R"({"code":"48 29-13"})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"coffre":")" + format_sync_code(code) + R"(","appareil":")" +
                              ensure_device_id(device.store) + R"("})");
    // Success empties the entry, which is why the same code is refused a few lines below.
    EXPECT_EQ(device.store.meta_get("pair_code"), "");

    SyncReply again = ask(R"({"code":"482913"})");
    EXPECT_EQ(again.status, 403);
    EXPECT_EQ(again.body, refused);
}

TEST_F(PairOffer, StrangersAreRefusedAtOnceEvenWithTheRightCode)
{
    auto start = std::chrono::steady_clock::now();
    // The five-second delay is there to be skipped: the source is checked first, and its refusal
    // must come back within a second.
    SyncReply reply = ask(R"({"code":"482913"})", "192.168.1.20", 5s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.body, R"({"erreur":"tailscale","texte":"jumelage seulement par Tailscale"})");
    // A stranger's request leaves the offer open for the rightful device.
    EXPECT_EQ(device.store.meta_get("pair_code"), "482913");
    EXPECT_EQ(ask(R"({"code":"482913"})", "").status, 403);
}

TEST_F(PairOffer, WrongCodesAreCountedAndTheFifthWithdrawsTheOffer)
{
    // Four wrong codes leave the offer standing with a count of 4. The fifth empties `pair_code`,
    // after which even the right code is refused.
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_EQ(ask(R"({"code":"000000"})").body, refused);
        EXPECT_EQ(device.store.meta_get("pair_tries"), std::to_string(attempt));
        EXPECT_EQ(device.store.meta_get("pair_code"), "482913");
    }
    EXPECT_EQ(ask(R"({"code":"000000"})").body, refused);
    EXPECT_EQ(device.store.meta_get("pair_code"), "");
    EXPECT_EQ(ask(R"({"code":"482913"})").body, refused);
}

TEST_F(PairOffer, ARefusalWaits)
{
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(R"({"code":"1"})", "127.0.0.1", 200ms).status, 403);
    // Only the lower bound is checked, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST_F(PairOffer, OnlyATextCodeInABoundedBodyCounts)
{
    // This body carries the right code as text, so its length of more than 5000 bytes is the one
    // reason to refuse it.
    std::string padded = R"({"code":"482913","x":")" + std::string(5000, 'x') + "\"}";
    for (const std::string& body :
         {std::string(R"({"code":482913})"), padded, std::string("482913"), std::string()}) {
        EXPECT_EQ(ask(body).body, refused) << body.substr(0, 40);
    }
    // Malformed bodies count as attempts too. Four of them stay one short of the limit, so the
    // offer isn't withdrawn during the loop.
    EXPECT_EQ(device.store.meta_get("pair_tries"), "4");
}

TEST_F(PairOffer, OffersMustHaveSixBytesAndAFutureEnd)
{
    EXPECT_TRUE(load_active_pair_code(device.store));
    offer("48291", records::now_millis() + 600'000);
    EXPECT_FALSE(load_active_pair_code(device.store));
    offer("4829130", records::now_millis() + 600'000);
    EXPECT_FALSE(load_active_pair_code(device.store));
    offer("482913", records::now_millis() - 1);
    EXPECT_FALSE(load_active_pair_code(device.store));
    // An end that isn't a number makes the offer inactive, just like one in the past.
    ASSERT_TRUE(device.store.meta_set("pair_until", "demain"));
    EXPECT_FALSE(load_active_pair_code(device.store));

    // An expired offer and a device without a code answer exactly like a wrong code.
    EXPECT_EQ(ask(R"({"code":"482913"})").body, refused);
    // The offer is valid again here, so the missing sync code alone explains the refusal.
    offer("482913", records::now_millis() + 600'000);
    ASSERT_TRUE(clear_sync_code(device.store));
    EXPECT_EQ(ask(R"({"code":"482913"})").body, refused);
    // Neither request was counted: an attempt needs both an active offer and a sync code.
    EXPECT_FALSE(device.store.meta_get("pair_tries"));
}

// The pairing client against a running service of the always-on device, on loopback.
TEST(PairWithServer, GetsTheCodeAndKeepsTheServerAsOnlyPeer)
{
    Device server;
    const SyncCode code = code_from(41);
    ASSERT_TRUE(save_sync_code(server.store, code));
    ASSERT_TRUE(server.store.meta_set("pair_code", "135790"));
    ASSERT_TRUE(server.store.meta_set("pair_until", std::to_string(records::now_millis() + 600'000)));
    SyncOptions options;
    options.bind_host = "127.0.0.1";
    // Port 0 lets the system choose, so parallel runs don't collide. The chosen port is read from
    // the service's state below.
    options.first_http_port = 0;
    options.http_port_count = 1;
    options.beacon_port = testing::free_udp_port();
    options.beacon_destination = {"127.0.0.1", testing::free_udp_port()};
    options.pair_refusal_delay = 0ms;
    SyncHandle service = start_sync_service(server.dir.path(), options);
    uint16_t port = 0;
    service.with_state([&](SyncState& state) { port = state.http_port; });
    ASSERT_NE(port, 0);
    std::string address = " 127.0.0.1:" + std::to_string(port) + " ";

    Device fresh;
    // An older peer that a successful pairing must replace, not add to.
    ASSERT_TRUE(save_sync_peers(fresh.store, {"ancien:47910"}));
    auto wrong = pair_with_server(fresh.store, address, "111111");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message(), "code de jumelage invalide ou expiré");
    // A failed pairing must leave the new device without a code.
    EXPECT_FALSE(load_sync_code(fresh.store));

    auto paired = pair_with_server(fresh.store, address, "135 790");
    ASSERT_TRUE(paired) << paired.error().message();
    EXPECT_EQ(load_sync_code(fresh.store), code);
    EXPECT_EQ(fresh.store.meta_get("sync_peers"), "127.0.0.1:" + std::to_string(port));
    service.stop();

    // The service has stopped, so nothing listens on that port any more and the connection itself
    // fails.
    auto gone = pair_with_server(fresh.store, address, "135790");
    ASSERT_FALSE(gone);
    EXPECT_TRUE(gone.error().message().starts_with("serveur injoignable : ")) << gone.error().message();
    EXPECT_TRUE(causes::names(gone.error(), causes::unreachable)) << gone.error().full();
}

TEST(PairWithServer, NeverAsksAnAddressOutsideTheAcceptedRanges)
{
    // The address is refused before any socket is opened: nothing leaves this computer.
    Device fresh;
    auto refused = pair_with_server(fresh.store, "192.0.2.10", "123456");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "jumelage seulement par Tailscale");
    EXPECT_FALSE(load_sync_code(fresh.store));
}

} // namespace
} // namespace tesmora::sync
