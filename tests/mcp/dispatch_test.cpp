/*
 * Checks how one parsed message becomes a reply: the handshake, ping, the tool list and tool
 * calls. Requests go straight to handle_mcp_request, without the line loop, and replies are mostly
 * compared as compact JSON so that the order of members counts. A message without an id gets no
 * reply and runs nothing. Protocol faults come back as a JSON-RPC error, while a failing tool
 * comes back as a result marked isError.
 */
#include "mcp/server.h"
#include "mcp/tool_table.h"

#include "store_fixture.h"

using tesmora::mcp::compact_json;
using tesmora::mcp::handle_mcp_request;
using tesmora::mcp::Json;

namespace {

class Dispatch : public tesmora::testing::StoreTest
{
protected:
    // The compact reply line, or "-" when the message gets none.
    std::string reply(const std::string& request)
    {
        // The request must be valid JSON here, since parse throws otherwise. A real reply begins
        // with a brace, so "-" cannot be mistaken for one.
        auto answer = handle_mcp_request(store(), Json::parse(request));
        return answer ? compact_json(*answer) : "-";
    }
};

struct Exchange
{
    const char* request;
    const char* reply;
};

TEST_F(Dispatch, AnswersEachMethodWithTheRequestIdInItsOrder)
{
    const std::string instructions =
        "Tesmora is the user's notes and tasks app. Notes are Markdown-ish text with #hashtags and folders; "
        "tasks are `- [ ]` / `- [x]` lines inside notes. Use the tools to search, read, create and edit "
        "notes "
        "and tasks. Passwords the user marked as such are redacted unless reveal_secrets is set.";
    // Guards the literal joined from pieces above: a space lost or doubled at a seam would change
    // the length.
    ASSERT_EQ(instructions.size(), 287u);
    // Everything after the protocol version, the part of the handshake reply that stays the same
    // in the cases below.
    const std::string init_tail =
        R"(,"capabilities":{"tools":{}},"serverInfo":{"name":"tesmora","version":"0.1.0"},)"
        R"("instructions":")" +
        instructions + R"("}})";
    // The version given when the client sends none that can be used: no params, params that are no
    // object, or a version that is no string.
    const std::string init_reply =
        R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-06-18")" + init_tail;

    EXPECT_EQ(
        reply(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})"),
        R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2099-01-01")" + init_tail);
    // A version sent as a string is echoed without a check, even an empty one.
    EXPECT_EQ(reply(R"({"id":1,"method":"initialize","params":{"protocolVersion":""}})"),
              R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"")" + init_tail);
    EXPECT_EQ(reply(R"({"id":1,"method":"initialize","params":{"protocolVersion":20250618}})"), init_reply);
    EXPECT_EQ(reply(R"({"id":1,"method":"initialize"})"), init_reply);
    EXPECT_EQ(reply(R"({"id":1,"method":"initialize","params":["2099-01-01"]})"), init_reply);

    const char* invalid =
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})";
    // An id of null is still an id and gets a reply; only a missing id makes a notification. An id
    // of any type comes back unchanged, with an object's members in the order sent. A method that
    // is missing or no string counts as an empty name.
    const Exchange exchanges[] = {
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", R"({"jsonrpc":"2.0","id":null,"result":{}})"},
        {R"({"method":"ping","id":"a"})", R"({"jsonrpc":"2.0","id":"a","result":{}})"},
        {R"({"id":{"z":1,"a":[true,null]},"method":"ping"})",
         R"({"jsonrpc":"2.0","id":{"z":1,"a":[true,null]},"result":{}})"},
        {R"({"id":2.5,"method":"ping"})", R"({"jsonrpc":"2.0","id":2.5,"result":{}})"},
        {R"({"id":3,"method":"Ping"})",
         R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"unknown method Ping"}})"},
        {R"({"id":4})", R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"unknown method "}})"},
        {R"({"id":5,"method":7})",
         R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"unknown method "}})"},
        {R"({"id":6,"method":"shutdown"})",
         R"({"jsonrpc":"2.0","id":6,"error":{"code":-32601,"message":"unknown method shutdown"}})"},
        {R"({"id":7,"method":"tools/call"})",
         R"({"jsonrpc":"2.0","id":7,"result":{"content":[{"type":"text","text":"Erreur : outil inconnu : "}],)"
         R"("isError":true}})"},
        {R"({"id":8,"method":"tools/call","params":{"name":"lister_notes","arguments":{}}})",
         R"({"jsonrpc":"2.0","id":8,"result":{"content":[{"type":"text","text":"[]"}]}})"},
        {R"({"id":9,"method":"tools/call","params":{"name":"statistiques"}})",
         R"({"jsonrpc":"2.0","id":9,"result":{"content":[{"type":"text","text":)"
         R"("{\n  \"notes\": 0,\n  \"mots\": 0,\n  \"taches_faites\": 0,\n  \"taches\": 0\n}"}]}})"},
        // Notifications get no reply; values that are no object, batches included, are no request.
        {R"({"method":"notifications/initialized"})", "-"},
        {R"({"jsonrpc":"2.0","method":"ping"})", "-"},
        {R"([{"id":1,"method":"ping"}])", invalid},
        {"[]", invalid},
        {"42", invalid},
        {R"("ping")", invalid},
    };
    for (const auto& exchange : exchanges)
        EXPECT_EQ(reply(exchange.request), exchange.reply) << exchange.request;
}

TEST_F(Dispatch, ANotificationRunsNoTool)
{
    EXPECT_EQ(reply(R"({"method":"tools/call","params":{"name":"creer_note","arguments":{"corps":"x"}}})"),
              "-");
    EXPECT_TRUE(store().live_notes()->empty());
    // The same message with an id does create the note, so the missing id alone held the tool back
    // above.
    reply(R"({"id":1,"method":"tools/call","params":{"name":"creer_note","arguments":{"corps":"x"}}})");
    EXPECT_EQ(store().live_notes()->size(), 1u);
}

TEST_F(Dispatch, AFailingToolShowsOnlyItsOutermostMessage)
{
    auto answer = handle_mcp_request(
        store(),
        Json::parse(
            R"({"id":1,"method":"tools/call","params":{"name":"lire_note","arguments":{"id":"x"}}})"));
    ASSERT_TRUE(answer);
    // The tool's failure stays inside the result, and its text holds a single message with no
    // chain of causes behind it.
    EXPECT_EQ(compact_json((*answer)["result"]),
              R"({"content":[{"type":"text","text":"Erreur : note introuvable : x"}],"isError":true})");
}

TEST_F(Dispatch, ArgumentsThatAreNoObjectCountAsAbsent)
{
    add_note("Une", "corps");
    // The string "limite" is also the name of an argument, but outside an object it has no
    // meaning.
    for (const char* arguments : {"[1,2]", "null", "\"limite\"", "0"}) {
        auto answer = handle_mcp_request(
            store(),
            Json::parse(std::string(R"({"id":1,"method":"tools/call","params":{"name":"lister_notes",)") +
                        R"("arguments":)" + arguments + "}}"));
        ASSERT_TRUE(answer);
        auto text = (*answer)["result"]["content"][0]["text"].get<std::string>();
        // The tool's answer is JSON inside a text member, so it is parsed a second time. The one
        // note listed shows that the call ran as if no arguments were given.
        EXPECT_EQ(Json::parse(text).size(), 1u) << arguments;
        EXPECT_FALSE((*answer)["result"].contains("isError"));
    }
}

TEST_F(Dispatch, ListsTheTwelveToolsInOrder)
{
    auto answer = handle_mcp_request(store(), Json::parse(R"({"id":1,"method":"tools/list"})"));
    ASSERT_TRUE(answer);
    // Refers into the answer, which has to live as long as the reference is used.
    const Json& tools = (*answer)["result"]["tools"];
    ASSERT_EQ(tools.size(), 12u);
    EXPECT_EQ(tools, tesmora::mcp::mcp_tool_definitions());
}

TEST_F(Dispatch, RunsEveryListedToolByItsName)
{
    add_note("Une", "corps #tag\n- [ ] tâche");
    auto listed = handle_mcp_request(store(), Json::parse(R"({"id":1,"method":"tools/list"})"));
    ASSERT_TRUE(listed);
    for (const Json& tool : (*listed)["result"]["tools"]) {
        const std::string name = tool["name"].get<std::string>();
        // The arguments are empty, so tools that require some may well fail. Only the unknown tool
        // message counts as a failure here, as it would mean a listed name that the dispatcher
        // does not run.
        Json request = Json::parse(R"({"id":2,"method":"tools/call","params":{"arguments":{}}})");
        request["params"]["name"] = name;
        auto answer = handle_mcp_request(store(), request);
        ASSERT_TRUE(answer) << name;
        const std::string text = (*answer)["result"]["content"][0]["text"].get<std::string>();
        EXPECT_FALSE(text.starts_with("Erreur : outil inconnu")) << name << ": " << text;
    }
}

} // namespace
