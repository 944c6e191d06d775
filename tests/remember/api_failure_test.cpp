// The kind of a failed request as the client reports it, and the sentence the window shows for it:
// the real client against the local stand-in (or a loopback port where nothing listens).
#include "fake_messages_api.h"
#include "remember/api_failure.h"
#include "remember/messages_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;
using remember_test::FakeMessagesApi;
using tesmora::remember::api_failure_of;
using tesmora::remember::api_failure_text;
using tesmora::remember::ApiFailure;
using tesmora::remember::call_messages_api;
using tesmora::remember::MessagesEndpoint;

constexpr const char* key = "sk-ant-test-5150";

MessagesEndpoint closed_port()
{
    int port = 0;
    {
        FakeMessagesApi gone;
        port = gone.port();
    }
    return {"http://127.0.0.1:" + std::to_string(port), 5s};
}

struct Case
{
    const char* name;
    std::function<MessagesEndpoint(FakeMessagesApi&)> arrange;
    ApiFailure kind;
    const char* french;
};

MessagesEndpoint replying(FakeMessagesApi& api, int status, const std::string& body)
{
    api.reply(status, body);
    return api.endpoint();
}

TEST(ApiFailure, EachFailureOfTheClientHasItsKindAndSentence)
{
    const std::string quoting_key =
        std::string(R"({"type":"error","error":{"message":"invalid x-api-key )") + key + R"("}})";
    const std::vector<Case> cases{
        {"nothing listening", [](FakeMessagesApi&) { return closed_port(); }, ApiFailure::no_network,
         "Pas de réseau : Claude est injoignable"},
        {"no answer in time",
         [](FakeMessagesApi& api) {
             api.hang();
             return api.endpoint(300ms);
         },
         ApiFailure::timed_out, "Claude n'a pas répondu à temps"},
        {"401 quoting the key", [&](FakeMessagesApi& api) { return replying(api, 401, quoting_key); },
         ApiFailure::key_refused, "Claude a refusé la clé API (erreur 401)"},
        {"403", [](FakeMessagesApi& api) { return replying(api, 403, ""); }, ApiFailure::key_refused,
         "Claude a refusé la clé API (erreur 403)"},
        {"529", [](FakeMessagesApi& api) { return replying(api, 529, ""); }, ApiFailure::overloaded,
         "Claude est surchargé, réessaie plus tard (erreur 529)"},
        {"429", [](FakeMessagesApi& api) { return replying(api, 429, ""); }, ApiFailure::overloaded,
         "Claude est surchargé, réessaie plus tard (erreur 429)"},
        {"500", [](FakeMessagesApi& api) { return replying(api, 500, ""); }, ApiFailure::overloaded,
         "Claude est surchargé, réessaie plus tard (erreur 500)"},
        {"400", [](FakeMessagesApi& api) { return replying(api, 400, ""); }, ApiFailure::other,
         "Claude n'a pas pu répondre : API 400 : erreur"},
        {"unreadable answer",
         [](FakeMessagesApi& api) {
             api.reply_text("pas du JSON");
             return api.endpoint();
         },
         ApiFailure::other, "Claude n'a pas pu répondre : réponse illisible"},
    };
    for (const auto& c : cases) {
        FakeMessagesApi api;
        const auto r = call_messages_api(key, {{"model", "m"}}, c.arrange(api));
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(api_failure_of(r.error()), c.kind) << c.name << ": " << r.error().full();
        EXPECT_EQ(api_failure_text(r.error(), false), c.french) << c.name;
        EXPECT_EQ(r.error().full().find(key), std::string::npos) << c.name << ": " << r.error().full();
    }
}

TEST(ApiFailure, TheSentencesFollowTheLanguageAndOtherErrorsKeepTheirMessage)
{
    struct Text
    {
        tesmora::Error error;
        const char* english;
    };
    tesmora::Error unreachable("Could not resolve host: example.invalid");
    unreachable.chain.emplace_back(tesmora::remember::unreachable_cause);
    tesmora::Error slow("Operation timed out");
    slow.chain.emplace_back(tesmora::remember::timed_out_cause);
    const std::vector<Text> texts{
        {unreachable, "No network: Claude cannot be reached"},
        {slow, "Claude did not answer in time"},
        {tesmora::Error("API 401 : invalid x-api-key"), "Claude refused the API key (error 401)"},
        {tesmora::Error("API 529 : Overloaded"), "Claude is overloaded, try again later (error 529)"},
        // A store error, or a cause that only reads like a tag when it is the outermost message.
        {tesmora::Error("note"), "Claude could not answer: note"},
        {tesmora::Error(std::string(tesmora::remember::unreachable_cause)),
         "Claude could not answer: service injoignable"},
        {tesmora::Error("API 4x : erreur"), "Claude could not answer: API 4x : erreur"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(api_failure_text(t.error, true), t.english) << t.error.full();
}

} // namespace
