/*
 * Exercises the sync HTTP routes at two depths. One fixture hands requests straight to the routing
 * function with a store and counters of its own, so replies are compared without a socket; the
 * other sends them over loopback to a running server, where method, body size and transfer framing
 * matter too. Both save a sync code in the device's store first, since the vault id in each path
 * is derived from that code. Table-driven tests cover the two parsers, for the hello reply and the
 * since query, on their own.
 */
#include "sync/blob.h"
#include "sync/changes.h"
#include "sync/http_client.h"
#include "sync/route_bodies.h"
#include "sync/sync_server.h"

#include "image/picture.h"
#include "records/records_json.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesmora::sync {
namespace {

using json = nlohmann::ordered_json;
using testing::code_from;
using testing::Device;

class Routes : public ::testing::Test
{
protected:
    // Without a saved code the vault routes answer "no vault", so this must come before any ask
    // that expects a real reply.
    void SetUp() override { ASSERT_TRUE(save_sync_code(device.store, code)); }

    // The target holds path and query together, as on a request line. A temporary such as
    // body.dump() may be passed as the body, because it lives until the whole call expression has
    // ended.
    SyncReply ask(const std::string& target, std::string_view body = {}, std::string_view from = "127.0.0.1")
    {
        return answer_sync_request(device.store, SyncRequest{target, body, from}, counters,
                                   std::chrono::milliseconds(0));
    }
    std::string vault(const std::string& route) const { return "/v1/" + vault_id(code) + "/" + route; }

    // The seed only has to differ from 22, which the not-found test uses to build the id of
    // another vault.
    const SyncCode code = code_from(21);
    Device device;
    ServerCounters counters;
};

TEST_F(Routes, HelloNamesTheDeviceAcceptsPushesAndGivesTheHighestRevision)
{
    // The second target differs only by its query, which must change neither the route chosen nor
    // the reply.
    for (const std::string& target : {vault("hello"), vault("hello") + "?x=1"}) {
        SyncReply reply = ask(target);
        EXPECT_EQ(reply.status, 200) << target;
        // Comparing raw text rather than parsed JSON also pins the order of the keys and the
        // absence of spaces.
        EXPECT_EQ(reply.body,
                  R"({"device":")" + ensure_device_id(device.store) + R"(","push":true,"highest_rev":0})");
    }
    // Notes and images draw from one revision sequence: note 1, image 2, note 3, hence the 3
    // expected below.
    ASSERT_TRUE(device.store.put_note(records::Note::create("une", "", "")));
    ASSERT_TRUE(device.store.add_image("x", testing::png_picture(2, 2, Qt::red), image::picture_as_png));
    ASSERT_TRUE(device.store.put_note(records::Note::create("deux", "", "")));
    auto hello = parse_hello(ask(vault("hello")).body);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->highest_rev, 3);
}

// A bad highest_rev costs only that field: parsing still succeeds and keeps the device. Zero is a
// real value, distinct from an absent one, and 99999999999999999999 is dropped because it exceeds
// the int64_t maximum of about 9.2e18.
TEST(Hello, TheHighestRevisionIsOptionalAndOnlyANonNegativeInteger)
{
    struct Case
    {
        std::string body;
        std::optional<int64_t> highest_rev;
    };
    for (const Case& c :
         {Case{R"({"device":"d","push":true})", std::nullopt}, Case{R"({"device":"d","highest_rev":42})", 42},
          Case{R"({"device":"d","highest_rev":0})", 0},
          Case{R"({"device":"d","highest_rev":-1})", std::nullopt},
          Case{R"({"device":"d","highest_rev":"42"})", std::nullopt},
          Case{R"({"device":"d","highest_rev":4.5})", std::nullopt},
          Case{R"({"device":"d","highest_rev":99999999999999999999})", std::nullopt}}) {
        auto hello = parse_hello(c.body);
        ASSERT_TRUE(hello) << c.body;
        EXPECT_EQ(hello->device, "d");
        EXPECT_EQ(hello->highest_rev, c.highest_rev) << c.body;
    }
}

TEST_F(Routes, AnythingButTheExactVaultPathIsNotFound)
{
    // The upper-case id must differ from the real one, so this case relies on the id containing a
    // letter. The cast to unsigned char is needed because std::toupper is undefined for negative
    // char values.
    std::string upper = vault_id(code);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Each target is one step away from a valid path: a trailing slash, the id in another case,
    // another vault, an unknown or empty route, no vault at all. The last one shows that %2F is
    // not decoded into a separator before the path is matched.
    for (const std::string& target : {
             vault("hello") + "/",
             "/v1/" + upper + "/hello",
             "/v1/" + vault_id(code_from(22)) + "/hello",
             vault("bonjour"),
             vault(""),
             std::string("/v1/hello"),
             std::string("/"),
             "/v1/" + vault_id(code) + "%2Fhello",
         }) {
        SyncReply reply = ask(target);
        EXPECT_EQ(reply.status, 404) << target;
        EXPECT_EQ(reply.body, R"({"error":"not found"})") << target;
    }
}

TEST_F(Routes, WithoutACodeOnlyPairingAnswers)
{
    // The fixture still holds the code in memory, so vault() builds the same path as before; only
    // the store has forgotten it. The error text then differs from the one for an unknown path.
    ASSERT_TRUE(clear_sync_code(device.store));
    SyncReply hello = ask(vault("hello"));
    EXPECT_EQ(hello.status, 404);
    EXPECT_EQ(hello.body, R"({"error":"no vault"})");
    // Pairing gets as far as judging the code it was sent, hence 403 and not 404, and the query
    // after the route is ignored.
    SyncReply pairing = ask("/v1/jumeler?essai=1", R"({"code":"123456"})");
    EXPECT_EQ(pairing.status, 403);
    EXPECT_EQ(pairing.body, R"({"erreur":"code","texte":"code de jumelage invalide ou expiré"})");
}

TEST(ReadSince, FirstSincePieceOnlyAndStrictDecimal)
{
    struct Case
    {
        const char* query;
        int64_t since;
    };
    // The first piece that starts with exactly "since=" decides, even when its value is bad:
    // "since=x&since=5" gives 0, while "sincere=4&since=3" gives 3. One sign is accepted, but any
    // stray character, or a value one above INT64_MAX, turns the whole number into 0.
    for (const Case& c :
         {Case{"", 0}, Case{"since=", 0}, Case{"since=12", 12}, Case{"since=+12", 12}, Case{"since=-1", -1},
          Case{"since=12a", 0}, Case{"since=a12", 0}, Case{"since= 12", 0}, Case{"since=+-1", 0},
          Case{"since=9223372036854775807", INT64_MAX}, Case{"since=9223372036854775808", 0},
          Case{"a=1&since=5", 5}, Case{"since=x&since=5", 0}, Case{"sincere=4&since=3", 3},
          Case{"x=since=5", 0}}) {
        EXPECT_EQ(read_since(c.query), c.since) << c.query;
    }
}

TEST_F(Routes, ChangesAnswersABatchFromTheQueryRevision)
{
    records::Note first = records::Note::create("un", "", "");
    records::Note second = records::Note::create("deux", "", "");
    ASSERT_TRUE(device.store.put_note(first));
    ASSERT_TRUE(device.store.put_note(second));

    // An absent, negative or unreadable revision all start from the beginning, so both notes come
    // back.
    for (const char* query : {"", "?since=-1", "?since=abc"}) {
        json reply = json::parse(ask(vault("changes") + query).body);
        EXPECT_EQ(reply["device"], ensure_device_id(device.store)) << query;
        EXPECT_EQ(reply["records"].size(), 2u) << query;
        EXPECT_EQ(reply["more"], false);
        // ordered_json keeps keys in the order they were parsed, so begin() is the first key of
        // the reply text; plain json would sort them.
        EXPECT_EQ(reply.begin().key(), "device");
    }
    // The bound is exclusive: with revisions 1 and 2 stored, since=1 returns only 2.
    json later = json::parse(ask(vault("changes") + "?since=1").body);
    ASSERT_EQ(later["records"].size(), 1u);
    EXPECT_EQ(later["records"][0]["rev"], 2);
}

TEST_F(Routes, PushAppliesWhatDecryptsAndCountsIt)
{
    records::Note note = records::Note::create("poussée", "", "");
    // A record as a peer would send it: the note wrapped in a payload, serialized, then encrypted
    // under the shared code. The 7 is a revision from the sender's side, unrelated to this empty
    // store.
    records::Record record{7, *encrypt_blob(code, records::Payload{records::Payload::Note{note}}.serialize(
                                                      records::JsonLayout::compact))};
    json body{{"device", "ailleurs"}, {"records", json::array({record})}};

    SyncReply reply = ask(vault("push"), body.dump());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"applied":1})");
    EXPECT_EQ(counters.applied.load(), 1u);
    // The star unwraps the store's result; what is tested is the optional inside it, so a read
    // that worked but found no note fails here.
    EXPECT_TRUE(*device.store.get_note(note.id));

    // Known already, with the same modified: nothing written, nothing counted.
    EXPECT_EQ(ask(vault("push"), body.dump()).body, R"({"applied":0})");
    EXPECT_EQ(counters.applied.load(), 1u);

    // Malformed bodies are answered as pushes that applied nothing, not as errors: empty text, a
    // root of the wrong type, records that is not an array, a record without its blob, and JSON
    // cut short.
    for (const char* odd :
         {"", "null", "{\"records\":5}", "{\"records\":[{\"rev\":1}]}", "[1,2]", "{\"records\":"}) {
        SyncReply applied = ask(vault("push"), odd);
        EXPECT_EQ(applied.status, 200) << odd;
        EXPECT_EQ(applied.body, R"({"applied":0})") << odd;
    }
}

class Served : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server was already started by the member initializer below, so it has to pick up a
        // code saved after its start.
        ASSERT_TRUE(save_sync_code(device.store, code));
        ASSERT_TRUE(served.running());
        port = served.port();
    }
    std::string url(const std::string& route) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + "/v1/" + vault_id(code) + "/" + route;
    }

    const SyncCode code = code_from(23);
    Device device;
    // Must stay after device, whose directory it is given, and before counters, which refers into
    // it. The second option is the body limit, 65536 bytes.
    testing::RunningServer served{device.dir.path(), ServerOptions{std::chrono::milliseconds(0), 64 * 1024}};
    ServerCounters& counters = served.counters;
    uint16_t port = 0;
};

TEST_F(Served, AnyMethodReachesTheRoutes)
{
    const std::string expected =
        R"({"device":")" + ensure_device_id(device.store) + R"(","push":true,"highest_rev":0})";
    {
        HttpClient client(HttpClientOptions{});
        auto hello = client.get(url("hello"));
        ASSERT_TRUE(hello) << hello.error().message();
        EXPECT_EQ(hello->status, 200);
        EXPECT_EQ(hello->body, expected);
        auto posted = client.post_json(url("hello"), "{}");
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->body, expected);
    }
    httplib::Client raw("127.0.0.1", port);
    const std::string path = "/v1/" + vault_id(code) + "/hello";
    // Returns void because ASSERT_TRUE leaves by a plain return; a failure therefore ends only
    // this check and the next methods still run.
    auto check = [&](httplib::Result reply) {
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
        EXPECT_EQ(reply->body, expected);
    };
    check(raw.Delete(path.c_str()));
    check(raw.Delete(path.c_str(), "x", 1, "text/plain"));
    check(raw.Put(path.c_str()));
    check(raw.Options(path.c_str()));
}

TEST_F(Served, APushBodyTheServerWouldCutIsRefusedNotAnsweredAsApplied)
{
    records::Note note = records::Note::create("trop long", std::string(80 * 1024, 'x'), "");
    records::Record record{1, *encrypt_blob(code, records::Payload{records::Payload::Note{note}}.serialize(
                                                      records::JsonLayout::compact))};
    std::string body = json{{"device", "x"}, {"records", json::array({record})}}.dump();
    // Guards the premise: 81920 characters of text must still exceed the 65536 byte limit once
    // encoded, otherwise a refusal would prove nothing.
    ASSERT_GT(body.size(), 64u * 1024);

    HttpClient client(HttpClientOptions{});
    auto reply = client.post_json(url("push"), body);
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(reply->status, 413);
    EXPECT_FALSE(*device.store.get_note(note.id));
    EXPECT_EQ(counters.applied.load(), 0u);

    // Sent in chunks, without a length announced: refused as well.
    httplib::Client raw("127.0.0.1", port);
    // Shared by reference between calls of the provider, which sends at most 4096 bytes each time
    // and calls done() when nothing is left.
    std::size_t offset = 0;
    auto chunked = raw.Post(("/v1/" + vault_id(code) + "/push").c_str(),
                            [&](size_t, httplib::DataSink& sink) {
                                if (offset < body.size()) {
                                    std::size_t n = std::min<std::size_t>(4096, body.size() - offset);
                                    sink.write(body.data() + offset, n);
                                    offset += n;
                                } else {
                                    sink.done();
                                }
                                return true;
                            },
                            "application/json");
    // The server may close the connection while chunks are still being sent, leaving the client
    // without a reply. The status is checked only if one came; the store check below holds either
    // way.
    if (chunked) {
        EXPECT_EQ(chunked->status, 413);
    }
    EXPECT_FALSE(*device.store.get_note(note.id));
}

// Sends bytes that an HTTP client library would not produce and returns what a single recv yields,
// enough for the status line. A failed connection gives an empty string. MSG_NOSIGNAL keeps an
// early close by the server from killing the test with SIGPIPE.
std::string raw_exchange(uint16_t port, const std::string& request)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

TEST_F(Served, BodiesTheLibraryWouldReadWholeAreRefusedUnread)
{
    const std::string path = "/v1/" + vault_id(code) + "/hello";
    // Chunk sizes are hexadecimal: 1000 announces 4096 bytes. The closing zero chunk is never
    // sent, so a server waiting for the end of the body would not answer.
    const std::string chunk = "1000\r\n" + std::string(4096, 'x') + "\r\n";
    for (const char* method : {"GET", "OPTIONS", "TRACE"}) {
        std::string answer =
            raw_exchange(port, std::string(method) + " " + path +
                                   " HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" + chunk);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 413")) << method << ": " << answer.substr(0, 40);
    }
    // Four bytes match the announced length and are far below the limit, so it is the encoding
    // header and not the size that causes the 413.
    std::string compressed = raw_exchange(
        port,
        "GET " + path + " HTTP/1.1\r\nHost: a\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd");
    EXPECT_TRUE(compressed.starts_with("HTTP/1.1 413")) << compressed.substr(0, 40);
}

TEST_F(Served, ASecondServerCannotTakeTheSamePort)
{
    EXPECT_FALSE(SyncServer::bind("127.0.0.1", port));
    // The wildcard address covers loopback as well, so it must conflict with the port already held
    // there.
    EXPECT_FALSE(SyncServer::bind("0.0.0.0", port));
}

} // namespace
} // namespace tesmora::sync
