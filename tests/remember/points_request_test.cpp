/*
 * Checks request_remember_points from both ends, the request it sends and the answer it reads,
 * against a fake Messages API. Each test sets a reply on the fake first, calls the function with
 * the fake's endpoint, then looks at the recorded request, the returned points or the error. The
 * last test covers today_for_prompt, which writes the kind of date string that the other tests
 * pass in as a constant.
 */
#include "fake_messages_api.h"
#include "records/records.h"
#include "remember/points_request.h"
#include "secrets/detect.h"
#include "secrets/digest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using json = nlohmann::ordered_json;
using remember_test::FakeMessagesApi;
using tesmora::records::Note;
using tesmora::records::Point;
using tesmora::remember::request_remember_points;
using tesmora::remember::today_for_prompt;
using namespace std::chrono;

// A fixed day keeps the request body the same on every run, so that it can be compared with a
// stored one.
constexpr const char* today = "2026-03-11 (wednesday)";

// Binary mode leaves the line ends as stored. A file that can't be opened gives an empty string,
// on which json::parse then throws.
std::string read_fixture(const std::string& name)
{
    std::ifstream in(std::string(TESMORA_FIXTURES) + "/remember/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quotes and the line break have to be escaped in the JSON body, and the accented letter is
// sent as UTF-8. A change here needs the same change in points_request.json.
Note sample_note()
{
    return Note::create("Appeler \"Paul\" et Marie",
                        "Appeler Paul demain à 14h30 pour le devis.\n- [ ] envoyer le contrat", "");
}

TEST(RememberPointsRequest, SendsTheFixedRequestBodyCompactAndInOrder)
{
    FakeMessagesApi api;
    api.reply_text(R"({"points":[]})");
    ASSERT_TRUE(request_remember_points("k", sample_note(), today, api.endpoint()).has_value());
    // The ordered json type keeps the keys in the order of the fixture, and dump() without an
    // indent writes no spaces, so the comparison below checks key order and compactness while the
    // fixture may be laid out freely.
    const json expected = json::parse(read_fixture("points_request.json"));
    const std::string sent = api.requests().at(0).body;
    EXPECT_EQ(sent, expected.dump());
    // The size is in bytes. A new system text needs both the fixture and this number changed.
    EXPECT_EQ(expected["system"].get<std::string>().size(), 927u);
}

TEST(RememberPointsRequest, SendsConfirmedPasswordsMaskedAndABlankTitleFromTheBody)
{
    const std::string mask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";
    // The title taken from the body is masked like the body, the password on its first line or not;
    // a title the user typed is masked too.
    struct Case
    {
        std::string typed_title;
        std::string body;
        std::string title;
    };
    const Case cases[] = {
        {"   ", "Banque en ligne\nmot de passe : Tr0ub4dor&3x\nappeler le conseiller", "Banque en ligne"},
        {"   ", "mot de passe : Tr0ub4dor&3x\nappeler le conseiller", "mot de passe : " + mask},
        {" Banque, code: Tr0ub4dor&3x ", "mot de passe : Tr0ub4dor&3x\nappeler le conseiller",
         "Banque, code: " + mask},
    };
    for (const auto& [typed_title, body, title] : cases) {
        Note note = Note::create(typed_title, body, "");
        const auto hits = tesmora::secrets::detect_secrets(note.body);
        // front() on an empty vector is undefined, so the case stops here if nothing was detected.
        ASSERT_FALSE(hits.empty());
        // Confirms the value by its digest, since the note's list holds digests and not the
        // passwords themselves.
        note.secrets.yes.push_back(tesmora::secrets::short_digest(hits.front().value));

        FakeMessagesApi api;
        api.reply_text(R"({"points":[]})");
        ASSERT_TRUE(request_remember_points("k", note, today, api.endpoint()).has_value());
        const std::string sent = api.requests().at(0).body;
        // The password has no character that JSON escapes, so a search in the raw body would find
        // it anywhere, title included.
        EXPECT_EQ(sent.find(hits.front().value), std::string::npos) << sent;
        const std::string content = json::parse(sent)["messages"][0]["content"];
        EXPECT_NE(content.find(mask), std::string::npos) << content;
        EXPECT_TRUE(content.starts_with("Today: 2026-03-11 (wednesday)\n\n<note title=\"" + title + "\">\n"))
            << content;
    }
}

TEST(RememberPointsRequest, ReadsThePointsOfTheAnswerAndTreatsAnythingElseAsNone)
{
    FakeMessagesApi api;
    api.reply_text(R"({"points":[{"texte":"Appeler Paul","echeance":"2026-03-12T14:30","genre":"a_faire"},
                                 {"texte":"Anniversaire de Marie","echeance":"","genre":"a_retenir"}]})");
    const auto read = request_remember_points("k", sample_note(), today, api.endpoint());
    ASSERT_TRUE(read.has_value()) << read.error().full();
    EXPECT_EQ(*read, (std::vector<Point>{{"Appeler Paul", "2026-03-12T14:30", "a_faire"},
                                         {"Anniversaire de Marie", "", "a_retenir"}}));

    // Each answer is valid JSON of an unexpected form, or an empty list. A list with one entry
    // whose texte is a number gives no points at all, not a shorter list.
    for (const char* answer : {R"({"points":[]})", R"({"autre":1})", R"({"points":"rien"})",
                               R"({"points":[{"texte":"ok","echeance":"","genre":"suivi"},{"texte":3}]})",
                               R"([1,2])", R"("points")"}) {
        api.reply_text(answer);
        const auto none = request_remember_points("k", sample_note(), today, api.endpoint());
        ASSERT_TRUE(none.has_value()) << answer;
        EXPECT_TRUE(none->empty()) << answer;
    }
    // A refusal counts as an answer without points, not as an error.
    api.reply_content("[]", "refusal");
    const auto refused = request_remember_points("k", sample_note(), today, api.endpoint());
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->empty());
}

TEST(RememberPointsRequest, PassesTheClientErrorsOn)
{
    FakeMessagesApi api;
    api.reply(529, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})");
    const auto r = request_remember_points("k", sample_note(), today, api.endpoint());
    ASSERT_FALSE(r.has_value());
    // The message joins the HTTP status and the message field of the error body.
    EXPECT_EQ(r.error().message(), "API 529 : Overloaded");
}

// Month and day are padded to two digits, so 1 / 1 gives 01-01, and the weekday is worked out from
// the date.
TEST(TodayForPrompt, WritesTheDateAndTheEnglishWeekday)
{
    EXPECT_EQ(today_for_prompt(year{2027} / 1 / 1), "2027-01-01 (friday)");
    EXPECT_EQ(today_for_prompt(year{2026} / 12 / 14), "2026-12-14 (monday)");
    EXPECT_EQ(today_for_prompt(year{2026} / 3 / 15), "2026-03-15 (sunday)");
}

} // namespace
