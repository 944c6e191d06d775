// When asking the model fails, the person at the window is told: the control shows its busy state
// while the request runs, then the toast (and the line under the key in the settings) says what
// failed in the interface language, for the open note's analysis and for the search of the recent
// notes alike. The key is in none of these texts, even when the service quotes it back.
#include "ui_deadlines/deadlines_fixture.h"

#include "ui/theme/language.h"

#include <gmock/gmock.h>

namespace tesmora::ui::app::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* KEY = "sk-ant-secret-4242";

struct FailureCase
{
    const char* name;
    // Makes the local server (or a port where nothing listens) fail this way; gives the endpoint.
    std::function<remember::MessagesEndpoint(remember_test::FakeMessagesApi&)> arrange;
    const char* french;
    const char* english;
    // The request lasts long enough for its busy state to be seen.
    bool lasts = false;
};

remember::MessagesEndpoint nothing_listening(remember_test::FakeMessagesApi&)
{
    int port = 0;
    {
        remember_test::FakeMessagesApi closed; // its port, once it is gone, refuses connections
        port = closed.port();
    }
    return {"http://127.0.0.1:" + std::to_string(port), 5s};
}

const std::vector<FailureCase>& failure_cases()
{
    static const std::vector<FailureCase> cases{
        {"no network", nothing_listening, "Pas de réseau : Claude est injoignable",
         "No network: Claude cannot be reached"},
        {"key refused",
         [](remember_test::FakeMessagesApi& api) {
             api.reply(401, fmt::format(R"({{"type":"error","error":{{"type":"authentication_error",)"
                                        R"("message":"invalid x-api-key {}"}}}})",
                                        KEY));
             return api.endpoint();
         },
         "Claude a refusé la clé API (erreur 401)", "Claude refused the API key (error 401)"},
        {"overloaded",
         [](remember_test::FakeMessagesApi& api) {
             api.reply(529, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})");
             return api.endpoint();
         },
         "Claude est surchargé, réessaie plus tard (erreur 529)",
         "Claude is overloaded, try again later (error 529)"},
        {"time out",
         [](remember_test::FakeMessagesApi& api) {
             api.hang();
             return api.endpoint(600ms);
         },
         "Claude n'a pas répondu à temps", "Claude did not answer in time", true},
    };
    return cases;
}

class AnalysisFailureTest : public DeadlinesTest
{
protected:
    void TearDown() override
    {
        close_view();
        theme::set_language("fr");
    }

    Tesmora& open_failing_view(const FailureCase& c, bool english)
    {
        // The window takes its language from the store when it opens.
        EXPECT_TRUE(other().meta_set("lang", english ? "en" : "fr"));
        EXPECT_TRUE(other().meta_set("claude_api_key", KEY));
        const auto endpoint = c.arrange(api);
        Tesmora& v = open_view();
        v.ai.messages_endpoint = endpoint;
        v.ai.analysis_delay = 50ms;
        return v;
    }

    static void expect_said(const Tesmora& v, const FailureCase& c, bool english)
    {
        const std::string expected = english ? c.english : c.french;
        ASSERT_TRUE(v.message.toast) << c.name;
        EXPECT_EQ(*v.message.toast, expected) << c.name;
        ASSERT_TRUE(v.ai.ai_error) << c.name;
        EXPECT_EQ(*v.ai.ai_error, expected) << c.name;
    }
};

TEST_F(AnalysisFailureTest, TheSearchOfRecentNotesIsBusyThenSaysWhatFailedInTheInterfaceLanguage)
{
    for (const auto& c : failure_cases()) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, english ? "English" : "French"));
            add_note("", "Payer la facture de gaz vendredi");
            Tesmora& v = open_failing_view(c, english);
            v.on_show_all_notes();
            v.on_due_tab();
            settle();
            v.message.toast.reset();
            click("analyser-tout");
            if (c.lasts) {
                ASSERT_TRUE(v.ai.ai_in_flight.contains("*"));
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        return ::testing::Value(shown_texts(),
                                                ::testing::Contains(english ? "Claude is reading your notes…"
                                                                            : "Claude lit tes notes…"));
                    },
                    5000));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !v.ai.ai_in_flight.contains("*"); }, GENEROUS_MS));
            expect_said(v, c, english);
            close_view();
        }
    }
}

TEST_F(AnalysisFailureTest, OpeningANoteSaysWhatFailedInTheToastAndTheSettings)
{
    for (const auto& c : failure_cases()) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(fmt::format("{}, {}", c.name, english ? "English" : "French"));
            const store::Note note = add_note("Paul", "Appeler Paul demain matin sans faute");
            Tesmora& v = open_failing_view(c, english);
            v.message.toast.reset();
            v.open_note(note.id);
            // The note's AI button is busy while the request runs.
            if (c.lasts) {
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return v.ai.ai_in_flight.contains(note.id); }, GENEROUS_MS));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return v.message.toast.has_value(); }, GENEROUS_MS));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !v.ai.ai_in_flight.contains(note.id); }, GENEROUS_MS));
            expect_said(v, c, english);
            // The settings card shows the same sentence, and nowhere the key.
            v.on_show_settings();
            settle();
            auto* line = element<QLabel>("erreur-ia");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text().toStdString(), english ? c.english : c.french);
            // A language chosen afterwards says it again in that language.
            v.on_set_language(english ? "fr" : "en");
            v.render();
            settle();
            EXPECT_EQ(line->text().toStdString(), english ? c.french : c.english);
            close_view();
        }
    }
}

TEST_F(AnalysisFailureTest, AKeyQuotedBackByTheServiceIsInNoMessage)
{
    api.reply(400, fmt::format(R"({{"type":"error","error":{{"type":"invalid_request_error",)"
                               R"("message":"bad key {}"}}}})",
                               KEY));
    add_note("", "Payer la facture de gaz vendredi");
    ASSERT_TRUE(other().meta_set("claude_api_key", KEY));
    Tesmora& v = open_local_view();
    v.on_show_all_notes();
    v.on_due_tab();
    settle();
    click("analyser-tout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.ai.ai_in_flight.contains("*"); }, GENEROUS_MS));
    ASSERT_TRUE(v.message.toast);
    EXPECT_EQ(*v.message.toast, "Claude n'a pas pu répondre : API 400 : bad key …");
    EXPECT_EQ(v.message.toast->find(KEY), std::string::npos);
}

} // namespace
} // namespace tesmora::ui::app::testing
