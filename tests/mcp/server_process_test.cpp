// Drives the real `tesmora mcp` over pipes, the way Claude Desktop and Claude Code do.
#include "mcp/json.h"
#include "mcp/tools.h"
#include "records/records.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "store/store.h"

#include "../support/temp_dir.h"
#include "mcp_child.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>

namespace fs = std::filesystem;
using tesmora::mcp::Json;
using tesmora::testing::McpChild;

namespace {

// Gives each test a data directory of its own, which the child receives as TESMORA_DATA and which
// a test may also open itself to prepare or change notes.
class ServerProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writing to a child that has already ended must make send() return false, not kill the
        // test program.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_FALSE(dir.empty());
    }

    // Folds both ways of ending into one number. A normal exit gives 0 to 255; a signal gives a
    // value below -100, such as -111 for signal 11, so a crash cannot pass for an exit code.
    static int exit_code(int status)
    {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
    }

    // Must stay above dir, which is initialised from it: members are built in the order of their
    // declaration.
    tesmora::testing::TempDir temp;
    fs::path dir = temp.path();
};

// Builds one request line. The id and the arguments are inserted as they are, so they must be
// valid JSON: "2" becomes a number, and "null" or "[1]" can be given to see how a tool takes them.
std::string call(const std::string& id, const std::string& tool, const std::string& arguments)
{
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}\n";
}

// What a step expects back: nothing, one exact line, or a tool result (`isError` as given) whose
// text holds every listed piece.
struct Step
{
    std::string send;
    // A step that gives nothing but its text is of kind None. Exact compares a whole line, or only
    // its beginning when `expected` does not end with "}".
    enum Kind { None, Exact, Tool, ToolError } kind = None;
    // For Exact the reply line or its beginning, for ToolError the complete error text; unused for
    // Tool.
    std::string expected;
    std::vector<std::string> pieces;
    std::string capture; // a name under which the result's "id" is kept for later steps
};

// Puts kept ids in place of "{a}" or "{b}". Only names already captured are replaced, so the
// braces of the JSON around them stay. The search goes on after the inserted value, which
// therefore is not scanned again.
std::string fill(std::string text, const std::map<std::string, std::string>& names)
{
    for (const auto& [name, value] : names) {
        const std::string key = "{" + name + "}";
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

// One process answers all the steps in order, and later expectations rest on what earlier steps
// wrote, so adding, removing or moving a step can change the counts further down.
TEST_F(ServerProcess, ServesAWholeSessionOfGoodAndBadRequests)
{
    // Stops inside the instructions text, so the reply to initialize is compared by its beginning
    // only.
    const std::string init_tail =
        R"(,"capabilities":{"tools":{}},"serverInfo":{"name":"tesmora","version":"0.1.0"},)"
        R"("instructions":"Tesmora is the user's notes and tasks app.)";
    const std::vector<Step> steps = {
        {R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25",)"
         R"("capabilities":{},"clientInfo":{"name":"claude-ai","version":"0.1.0"}}})"
         "\n",
         Step::Exact, R"({"jsonrpc":"2.0","id":0,"result":{"protocolVersion":"2025-11-25")" + init_tail},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
         "\n"},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})"
         "\r\n",
         Step::Exact, R"({"jsonrpc":"2.0","id":1,"result":{"tools":[{"name":"lister_notes",)"},
        {call("2", "creer_note",
              R"({"titre":"Courses","corps":"#maison\n- [ ] pain\n- [x] lait","dossier":"Perso"})"),
         Step::Tool,
         "",
         {"\"ok\": true"},
         "a"},
        {call("3", "creer_note", R"({"corps":5,"titre":["x"]})"), Step::Tool, "", {"\"ok\": true"}, "b"},
        {call("4", "lister_notes", R"({"dossier":"Perso"})"),
         Step::Tool,
         "",
         {"\"id\": \"{a}\"", "\"titre\": \"Courses\"", "\"hashtags\": [\n      \"maison\"\n    ]",
          "\"apercu\": \"#maison - [ ] pain - [x] lait\""}},
        {call("5", "lister_notes", R"({"limite":"x","hashtag":7})"), Step::Tool, "", {"{a}", "{b}"}},
        {call("6", "chercher_notes", R"({"requete":"PAIN"})"), Step::Tool, "", {"{a}"}},
        {call("7", "chercher_notes", R"({"requete":1,"limite":-3})"), Step::Tool, "", {"{a}", "{b}"}},
        {call("8", "lire_note", R"({"id":"{a}"})"),
         Step::Tool,
         "",
         {"\"titre\": \"Courses\"", "\"corps\": \"#maison\\n- [ ] pain\\n- [x] lait\""}},
        {call("9", "lire_note", R"({"id":"nope"})"), Step::ToolError, "Erreur : note introuvable : nope"},
        {call("10", "modifier_note", R"({"id":"{a}","ajouter":"- [ ] œufs"})"),
         Step::Tool,
         "",
         {"\"id\": \"{a}\",\n  \"ok\": true"}},
        {call("11", "modifier_note", R"({"titre":"x"})"), Step::ToolError, "Erreur : note introuvable : "},
        {call("12", "lister_taches", "{}"),
         Step::Tool,
         "",
         {"\"texte\": \"pain\"", "\"texte\": \"œufs\"", "\"ligne\": 3"}},
        {call("13", "lister_taches", R"({"inclure_faites":"yes","hashtag":"#MAISON"})"),
         Step::Tool,
         "",
         {"\"faite\": false"}},
        {call("14", "cocher_tache", R"({"note_id":"{a}","ligne":1})"), Step::Tool, "", {"\"ok\": true"}},
        {call("15", "cocher_tache", R"({"note_id":"{a}"})"), Step::ToolError,
         "Erreur : pas de tâche à la ligne 18446744073709551615"},
        {call("16", "ajouter_tache", R"({"texte":"  appeler  "})"),
         Step::Tool,
         "",
         {"\"note_id\": \"", "\"ok\": true"}},
        {call("17", "ajouter_tache", R"({"texte":"x","note_id":"absente"})"), Step::ToolError,
         "Erreur : note introuvable : absente"},
        {call("18", "lister_hashtags", "[1]"),
         Step::Tool,
         "",
         {"\"hashtag\": \"maison\",\n    \"notes\": 1"}},
        {call("19", "lister_dossiers", "null"),
         Step::Tool,
         "",
         {"\"dossier\": \"\",\n    \"notes\": 2", "\"dossier\": \"Perso\",\n    \"notes\": 1"}},
        {call("20", "statistiques", "{}"),
         Step::Tool,
         "",
         {"\"notes\": 3", "\"taches_faites\": 2", "\"taches\": 4"}},
        {call("21", "supprimer_note", R"({"id":"{b}"})"), Step::Tool, "", {"\"ok\": true"}},
        {call("22", "supprimer_note", "{}"), Step::Tool, "", {"\"ok\": true"}},
        {call("23", "lire_note", R"({"id":"{b}"})"), Step::ToolError, "Erreur : note introuvable : {b}"},
        {call("24", "effacer_tout", "{}"), Step::ToolError, "Erreur : outil inconnu : effacer_tout"},
        {call("25", "statistiques", "{}"), Step::Tool, "", {"\"notes\": 2"}},
        // Malformed lines and notifications.
        {"{\n", Step::Exact,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
        {"garbage\r\n", Step::Exact,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
        {R"({"id":26,"method":"ping"} {})"
         "\n",
         Step::Exact, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"},
        {"\n"},
        {" \t \r\n"},
        {"{}\n"},
        // A batch is no request of this protocol: the client is told so.
        {R"([{"jsonrpc":"2.0","id":27,"method":"ping"}])"
         "\n",
         Step::Exact, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"},
        {R"({"method":"notifications/cancelled","params":{"requestId":3}})"
         "\n"},
        {R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"creer_note","arguments":{"corps":"jamais"}}})"
         "\n"},
        {R"({"jsonrpc":"2.0","id":28,"method":"Ping"})"
         "\r\n",
         Step::Exact, R"({"jsonrpc":"2.0","id":28,"error":{"code":-32601,"message":"unknown method Ping"}})"},
        {R"({"jsonrpc":"2.0","id":"fin","method":"ping"})"
         "\r\n",
         Step::Exact, R"({"jsonrpc":"2.0","id":"fin","result":{}})"},
        {call("29", "statistiques", "{}"), Step::Tool, "", {"\"notes\": 2"}},
    };

    McpChild child(TESMORA_BINARY, dir.string());
    ASSERT_TRUE(child.running());
    std::map<std::string, std::string> names;
    for (const auto& step : steps) {
        const std::string sent = fill(step.send, names);
        ASSERT_TRUE(child.send(sent)) << sent;
        // Nothing is read here, yet silence is still checked: an unwanted reply would be taken by
        // the next step that reads, and would not match it.
        if (step.kind == Step::None) continue;
        auto line = child.read_line();
        ASSERT_TRUE(line) << "no reply to " << sent << child.error_output(std::chrono::milliseconds(100));
        if (step.kind == Step::Exact) {
            const std::string expected = fill(step.expected, names);
            // A complete JSON reply ends with "}", so an expected text that ends otherwise is
            // meant as a beginning.
            if (expected.ends_with('}'))
                EXPECT_EQ(*line, expected) << sent;
            else
                EXPECT_TRUE(line->starts_with(expected)) << sent << " -> " << *line;
            continue;
        }
        Json reply = Json::parse(*line);
        ASSERT_TRUE(reply.contains("result")) << *line;
        const Json& result = reply["result"];
        // A tool's result is itself JSON, written with indentation into a string. The pieces are
        // searched in that text, which is why some of them hold line feeds and spaces.
        const std::string text = result["content"][0]["text"].get<std::string>();
        if (step.kind == Step::ToolError) {
            // An absent isError counts as false and fails the comparison.
            EXPECT_EQ(result.value("isError", false), true) << sent;
            EXPECT_EQ(text, fill(step.expected, names)) << sent;
        } else {
            // A successful result must not carry the member at all, not even as false.
            EXPECT_FALSE(result.contains("isError")) << sent << " -> " << text;
            for (const auto& piece : step.pieces) {
                EXPECT_NE(text.find(fill(piece, names)), std::string::npos) << sent << " -> " << text;
            }
        }
        // Kept after the step's own checks, so only later steps can use the name.
        if (!step.capture.empty()) names[step.capture] = Json::parse(text)["id"].get<std::string>();
    }

    // The end of its input is what makes the server stop, so this comes before wait(). Empty
    // outputs afterwards show that no reply was left over from the silent steps and that nothing
    // was reported as an error.
    child.close_input();
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0);
    EXPECT_EQ(child.rest_of_output(), "");
    EXPECT_EQ(child.error_output(), "");
}

TEST_F(ServerProcess, ReadingEditingAndWritingBackAMaskedNoteKeepsItsPasswords)
{
    const std::string secret = "Xk9#mPq2vL";
    const std::string mask = tesmora::secrets::password_mask;
    std::string id;
    {
        // The block closes this process's store before the server opens the same directory.
        auto store = tesmora::store::Store::open(dir);
        ASSERT_TRUE(store) << store.error().full();
        auto note = tesmora::records::Note::create(
            "Accès", "wifi\nmot de passe : " + secret + "\ncode : " + secret + "\nfin", "");
        // One digest covers both lines, as they hold the same password.
        note.secrets.yes = {tesmora::secrets::short_digest(secret)};
        ASSERT_TRUE(store->put_note(note));
        id = note.id;
    }
    McpChild child(TESMORA_BINARY, dir.string());
    // Parses twice: the reply line, then the JSON text inside it. The text of a refusal is plain
    // French and would not parse, so a request expected to fail is sent without this helper.
    auto tool_text = [&](const std::string& request) {
        EXPECT_TRUE(child.send(request));
        auto line = child.read_line();
        EXPECT_TRUE(line) << request;
        return line ? Json::parse(Json::parse(*line)["result"]["content"][0]["text"].get<std::string>())
                    : Json();
    };
    // Reading with reveal set shows what is really stored, through the server itself and without
    // opening the store again.
    auto body = [&](bool reveal) {
        return tool_text(call("1", "lire_note", Json{{"id", id}, {"reveal_secrets", reveal}}.dump()))["corps"]
            .get<std::string>();
    };

    // What the client read, with a word changed on another line; with the lines moved and a line of
    // its own holding the mask; with a masked line edited; with CRLF line ends. A password stays
    // wherever its mask stands.
    const std::string masked = body(false);
    ASSERT_EQ(masked, "wifi\nmot de passe : " + mask + "\ncode : " + mask + "\nfin");
    struct Edit
    {
        // What the client sends, with the mask in it; the other member is the body a revealing
        // read must then give.
        std::string written;
        std::string stored;
    };
    // The second edit holds three masks although the stored note has two passwords: the added line
    // gets the same password too. The third drops a line, and the remaining mask is still
    // resolved.
    const Edit edits[] = {
        {"wifi maison\nmot de passe : " + mask + "\ncode : " + mask + "\nfin",
         "wifi maison\nmot de passe : " + secret + "\ncode : " + secret + "\nfin"},
        {"code : " + mask + "\nwifi\nmot de passe : " + mask + "\nnouveau : " + mask,
         "code : " + secret + "\nwifi\nmot de passe : " + secret + "\nnouveau : " + secret},
        {"wifi\n- [x] mot de passe : " + mask + " (changé)",
         "wifi\n- [x] mot de passe : " + secret + " (changé)"},
        {"wifi\r\nmot de passe : " + mask + "\r\ncode : " + mask + "\r\nfin\r\n",
         "wifi\r\nmot de passe : " + secret + "\r\ncode : " + secret + "\r\nfin\r\n"},
    };
    const std::string original = "wifi\nmot de passe : " + secret + "\ncode : " + secret + "\nfin";
    for (const Edit& edit : edits) {
        // Each step starts again from a note that holds the password on both lines.
        tool_text(call("2", "modifier_note", Json{{"id", id}, {"corps", original}}.dump()));
        tool_text(call("3", "modifier_note", Json{{"id", id}, {"corps", edit.written}}.dump()));
        EXPECT_EQ(body(true), edit.stored) << edit.written;
    }

    // A line with more masks than any stored line is refused, and the note stays as it was.
    tool_text(call("4", "modifier_note", Json{{"id", id}, {"corps", original}}.dump()));
    // Sent directly because the answer is an error text. The line holds two masks side by side,
    // while each stored line has a single password.
    ASSERT_TRUE(
        child.send(call("5", "modifier_note", Json{{"id", id}, {"corps", mask + mask + "\nfin"}}.dump())));
    const auto refused = child.read_line();
    ASSERT_TRUE(refused);
    const Json result = Json::parse(*refused)["result"];
    EXPECT_EQ(result["isError"], true);
    EXPECT_EQ(result["content"][0]["text"],
              "Erreur : ligne 1 : aucun mot de passe enregistré pour ce masque (« " + mask + mask +
                  " ») : écrire à sa place le mot de passe lui-même, ou un autre texte");
    // The refusal must come before anything is written: the last line "fin", which needed no
    // password, is not stored either.
    EXPECT_EQ(body(true), original);
    child.close_input();
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0);
}

// A client that may not read confirmed passwords learns nothing of one from which of its searches
// find the note: a right guess and a wrong one get the same answer, at every length, through the
// search index and without it. Titles are masked as bodies are, and a masked title written back
// keeps its password.
TEST_F(ServerProcess, SearchesAndTitlesTellNothingOfAConfirmedPassword)
{
    const std::string secret = "Zq7vK2pLm9xR";
    const std::string mask = tesmora::secrets::password_mask;
    std::string id;
    {
        // Both notes are written and the store closed again before the server starts.
        auto store = tesmora::store::Store::open(dir);
        ASSERT_TRUE(store) << store.error().full();
        auto note = tesmora::records::Note::create("Box password: " + secret,
                                                   "Wifi\npassword: " + secret + "\nfin", "");
        // Confirms the password for this note, where it stands in the title and in the body; the
        // second note gets no such answer.
        note.secrets.yes = {tesmora::secrets::short_digest(secret)};
        ASSERT_TRUE(store->put_note(note));
        id = note.id;
        // A password nobody confirmed is searched as any text.
        ASSERT_TRUE(store->put_note(tesmora::records::Note::create("Autre", "password: Qw3rTy9UiOp5", "")));
    }
    McpChild child(TESMORA_BINARY, dir.string());
    // Collects every reply line, so that one search at the end covers all that the client received
    // up to there.
    std::string answers;
    // Returns the text unparsed, so that two answers can be compared character by character.
    auto tool_text = [&](const std::string& tool, const Json& arguments) {
        EXPECT_TRUE(child.send(call("1", tool, arguments.dump())));
        const auto line = child.read_line();
        EXPECT_TRUE(line) << tool << " " << arguments.dump();
        answers += line.value_or("") + "\n";
        return line ? Json::parse(*line)["result"]["content"][0]["text"].get<std::string>() : std::string();
    };
    auto titles_found = [&](const std::string& query) {
        std::vector<std::string> titles;
        for (const auto& summary : Json::parse(tool_text("chercher_notes", Json{{"requete", query}})))
            titles.push_back(summary["titre"].get<std::string>());
        return titles;
    };

    // Tries each length from one character to the whole password. At length 3 the queries end in
    // "Zq7" and "Zq~": both share the part already guessed and differ in the last character, so a
    // difference between the answers would confirm that character.
    for (std::size_t length = 1; length <= secret.size(); ++length) {
        // Never a character of any note.
        const std::string wrong = secret.substr(0, length - 1) + "~";
        // The first label stands before the password in title and body, the second only in the
        // title, and the empty one makes the query the bare guess.
        for (const char* label : {"password: ", "box password: ", ""}) {
            const std::string right_guess = label + secret.substr(0, length);
            EXPECT_EQ(tool_text("chercher_notes", Json{{"requete", right_guess}}),
                      tool_text("chercher_notes", Json{{"requete", label + wrong}}))
                << right_guess;
        }
    }
    // The words around the password still find the note; a password nobody confirmed is found.
    const std::vector<std::string> masked_title = {"Box password: " + mask};
    // Found through the body, case ignored, and listed under its masked title.
    EXPECT_EQ(titles_found("WIFI"), masked_title);
    // A query may start and end inside words: this one runs across the space in "Box password".
    EXPECT_EQ(titles_found("x pass"), masked_title);
    // Goes three characters into the unconfirmed password and finds that note alone, although both
    // bodies hold "password: ".
    EXPECT_EQ(titles_found("password: Qw3"), std::vector<std::string>{"Autre"});

    const Json read = Json::parse(tool_text("lire_note", Json{{"id", id}}));
    EXPECT_EQ(read["titre"], "Box password: " + mask);
    EXPECT_EQ(read["corps"], "Wifi\npassword: " + mask + "\nfin");
    tool_text("lister_notes", Json::object());
    // Has to stay before the revealing read below, whose reply holds the password and is collected
    // too.
    EXPECT_EQ(answers.find(secret), std::string::npos) << answers;

    // Written back as read, the title keeps its password; asked for, it is given in clear.
    tool_text("modifier_note", Json{{"id", id}, {"titre", read["titre"]}, {"corps", read["corps"]}});
    // Shows that the masks written back into title and body were turned into the password again,
    // not stored as bullets.
    const Json revealed = Json::parse(tool_text("lire_note", Json{{"id", id}, {"reveal_secrets", true}}));
    EXPECT_EQ(revealed["titre"], "Box password: " + secret);
    EXPECT_EQ(revealed["corps"], "Wifi\npassword: " + secret + "\nfin");
    child.close_input();
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0);
}

// The server remembers the summaries it wrote from one search to the next; a note written since,
// by any process, is shown as it now is. Each change below is made by this process (another
// connection, as the window or a sync writes) or through the server's own tools, and the server's
// two answers after it, the second from what it remembers, are those of a search run here afresh.
TEST_F(ServerProcess, SearchingAgainShowsWhatAnyProcessWroteMeanwhile)
{
    const std::string secret = "Zq7vK2pLm9xR";
    // This store stays open beside the running server for the whole test, so that writes come from
    // a second connection.
    auto opened = tesmora::store::Store::open(dir);
    ASSERT_TRUE(opened) << opened.error().full();
    tesmora::store::Store& store = *opened;
    std::vector<std::string> ids;
    // Notes 1, 3 and 5 have a title and the others take theirs from the body, so both kinds of
    // summary are covered. Note 3 alone is in a folder. No password is confirmed yet.
    for (int i = 0; i < 6; ++i) {
        auto note = tesmora::records::Note::create(i % 2 == 1 ? "Réunion " + std::to_string(i) : "",
                                                   "Compte rendu de la réunion #projet" + std::to_string(i) +
                                                       "\nmot de passe : " + secret,
                                                   i == 3 ? "Travail" : "");
        // One second apart, which fixes the order in which the notes are listed.
        note.created = note.modified = 1'700'000'000'000 + i * 1000;
        ASSERT_TRUE(store.put_note(note));
        ids.push_back(note.id);
    }
    McpChild child(TESMORA_BINARY, dir.string());
    auto answer = [&](const Json& arguments) {
        EXPECT_TRUE(child.send(call("1", "chercher_notes", arguments.dump())));
        const auto line = child.read_line();
        EXPECT_TRUE(line) << arguments.dump();
        return line ? Json::parse(*line)["result"]["content"][0]["text"].get<std::string>() : std::string();
    };
    // Runs the same tool in this process and writes the value with pretty_json, the form of the
    // server's text, so the two strings can be compared whole.
    auto afresh = [&](const Json& arguments) {
        auto value = tesmora::mcp::call_mcp_tool(store, "chercher_notes", arguments);
        EXPECT_TRUE(value) << arguments.dump();
        return value ? tesmora::mcp::pretty_json(*value) : std::string();
    };
    // Reads the record, changes it and puts it back. The modification time is left as it was
    // unless the change sets it, so a summary kept by that time alone would go unnoticed as stale.
    auto edit = [&](std::size_t k, const std::function<void(tesmora::records::Note&)>& change) {
        auto note = store.get_note(ids[k]);
        // The first test says that the reading worked, the second that the note exists.
        ASSERT_TRUE(note && *note);
        change(**note);
        ASSERT_TRUE(store.put_note(**note));
    };
    struct Change
    {
        const char* what;
        // These functions hold references to the store, the ids and the child, so they may only
        // run while the test's own variables live.
        std::function<void()> make;
    };
    // The changes add up, and their order matters: the restored note is the one trashed just
    // before, already renamed by then. The first entry changes nothing and lets the server fill
    // its memory.
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"a title", [&] { edit(1, [](auto& note) { note.title = "Réunion renommée"; }); }},
        {"a body, its modified time kept",
         [&] { edit(2, [](auto& note) { note.body = "Réunion déplacée #autre"; }); }},
        {"a body that no longer holds the word", [&] { edit(4, [](auto& note) { note.body = "rien"; }); }},
        {"a pin", [&] { edit(0, [](auto& note) { note.pinned = true; }); }},
        {"a folder", [&] { edit(3, [](auto& note) { note.folder = "Archives/2024"; }); }},
        {"a password confirmed",
         [&] { edit(5, [&](auto& note) { note.secrets.yes = {tesmora::secrets::short_digest(secret)}; }); }},
        {"a note trashed", [&] { ASSERT_TRUE(store.trash_note(ids[1])); }},
        {"a note restored", [&] { ASSERT_TRUE(store.restore_note(ids[1])); }},
        {"a new note",
         [&] { ASSERT_TRUE(store.put_note(tesmora::records::Note::create("", "Une réunion de plus", ""))); }},
        {"a body edited through the server",
         [&] {
             // The reply to the edit has to be read here; left in the pipe, it would be taken for
             // the answer to the next search.
             ASSERT_TRUE(child.send(call(
                 "2", "modifier_note", Json{{"id", ids[0]}, {"ajouter", "réunion suivante lundi"}}.dump())));
             ASSERT_TRUE(child.read_line());
         }},
    };
    // The empty query with a limit of 3 depends on which notes are newest. The third one reaches
    // into the password, in lower case, so confirming it in note 5 has to change the answer. The
    // limit of 1000 is well above the seven notes there are at most.
    const std::vector<Json> searches = {
        Json{{"requete", "réunion"}},
        Json{{"requete", ""}, {"limite", 3}},
        Json{{"requete", "passe : zq7"}},
        Json{{"requete", "#projet"}, {"limite", 1000}},
    };
    for (const Change& change : changes) {
        change.make();
        for (const Json& search : searches) {
            // Worked out once after the change and before either answer: the server must notice
            // the change the first time and still agree the second time.
            const std::string expected = afresh(search);
            EXPECT_EQ(answer(search), expected) << "after " << change.what << ": " << search.dump();
            EXPECT_EQ(answer(search), expected) << "after " << change.what << ", again: " << search.dump();
        }
    }
    child.close_input();
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0);
}

// Text that is valid UTF-8 but no JSON gets a parse error and the session goes on. Bytes that are
// not UTF-8 end the server instead.
TEST_F(ServerProcess, ALineThatIsNotUtf8EndsTheServerWithItsError)
{
    McpChild child(TESMORA_BINARY, dir.string());
    // The second line is an ordinary literal because a raw one would send "\xff" as four
    // characters. The bytes FF and FE occur nowhere in valid UTF-8.
    ASSERT_TRUE(child.send(R"({"id":1,"method":"ping"})"
                           "\n"
                           "{\"id\":2,\"method\":\"\xff\xfe\"}\n"));
    // The good line before the bad one must still be answered, although both were sent together.
    EXPECT_EQ(child.read_line(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 1);
    // The reason goes to standard error; the empty standard output checked next shows that the bad
    // line got no reply.
    EXPECT_EQ(child.error_output(), "tesmora mcp : stream did not contain valid UTF-8\n");
    EXPECT_EQ(child.rest_of_output(), "");
}

// Closing the input ends the line in place of a line feed. The server answers it first and then
// exits normally.
TEST_F(ServerProcess, ALastLineWithoutLineFeedIsStillAnswered)
{
    McpChild child(TESMORA_BINARY, dir.string());
    ASSERT_TRUE(child.send(R"({"id":1,"method":"ping"})"));
    child.close_input();
    EXPECT_EQ(child.read_line(), R"({"jsonrpc":"2.0","id":1,"result":{}})");
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 0);
}

// The second reply has no reader left. The server must report the failed write and exit with 1;
// being ended by SIGPIPE, signal 13, would show as -113.
TEST_F(ServerProcess, AClientThatStopsReadingEndsTheServerWithoutASignal)
{
    McpChild child(TESMORA_BINARY, dir.string());
    ASSERT_TRUE(child.send(R"({"id":1,"method":"ping"})"
                           "\n"));
    // Waits for the first reply, so the server is known to be serving before its output is closed.
    EXPECT_TRUE(child.read_line());
    // Must come before the second ping, or the reply to it could still find room in the pipe and
    // be written without an error.
    child.close_output();
    child.send(R"({"id":2,"method":"ping"})"
               "\n");
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 1);
    // Only the beginning is compared, as the rest depends on the error met.
    EXPECT_TRUE(child.error_output().starts_with("tesmora mcp : ")) << child.error_output();
}

TEST_F(ServerProcess, AStoreThatCannotBeOpenedIsReportedBeforeAnyReply)
{
    // A plain file stands where the data directory should be, so the store cannot be opened there.
    // The temporary stream closes at the end of its statement, before the child starts.
    const fs::path file = dir / "not-a-directory";
    std::ofstream(file) << "x";
    McpChild child(TESMORA_BINARY, file.string());
    // The result is not checked: the child may already have ended, and then the write fails.
    child.send(R"({"id":1,"method":"ping"})"
               "\n");
    auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 1);
    // Not even an error reply may appear on standard output, although a request was sent.
    EXPECT_EQ(child.rest_of_output(), "");
    const std::string error = child.error_output();
    EXPECT_TRUE(error.starts_with("tesmora mcp : ")) << error;
    EXPECT_TRUE(error.ends_with("\n"));
    // The first line feed is also the last character, so the report is exactly one line.
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
}

} // namespace
