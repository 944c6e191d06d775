// "Mots par Claude": the request for a photo's words, asked of a local stand-in for the Messages
// API on 127.0.0.1, its running form on the pill, and what comes back stored or told.
#include "photos_fixture.h"

#include "image/flatten.h"
#include "secrets/digest.h"
#include "ui/photos/photo_ai_label.h"

#include <QVariantAnimation>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tesmora::ui::app::testing {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::ordered_json;

class PhotoWordsByModel : public PhotosTest
{
protected:
    Tesmora& open_with_key(const records::ImageInfo& photo, const char* lang = "auto")
    {
        EXPECT_TRUE(other().meta_set("claude_api_key", "sk-ant-test"));
        EXPECT_TRUE(other().meta_set("lang", lang));
        Tesmora& v = open_view();
        v.ai.messages_endpoint = api.endpoint();
        v.on_open_photo(photo.id);
        settle();
        EXPECT_TRUE(viewer_shown());
        return v;
    }

    // The text of the pill on screen (a pill of the frame before may still await its deletion): the
    // idle pill by its element id, the running one by its sparkle.
    std::string pill_text()
    {
        QList<QWidget*> pills = view_->findChildren<QWidget*>(QStringLiteral("photo-ia"));
        for (QWidget* sparkle : view_->findChildren<QWidget*>(QStringLiteral("photo-ia-anim")))
            pills.push_back(sparkle->parentWidget());
        for (QWidget* pill : pills) {
            if (!pill->isVisible()) continue;
            QLabel* label = pill->findChild<QLabel*>();
            return label ? label->text().toStdString() : std::string();
        }
        return {};
    }

    static std::string key_of(const records::ImageInfo& photo) { return "photo:" + photo.id; }

    bool finished(const Tesmora& v, const records::ImageInfo& photo)
    {
        return QTest::qWaitFor([&] { return !v.ai.ai_in_flight.contains(key_of(photo)); }, GENEROUS_MS);
    }

    std::string prompt(std::size_t i = 0)
    {
        return json::parse(api.requests().at(i).body)["messages"][0]["content"][1]["text"];
    }

    QImage sent_picture(std::size_t i = 0)
    {
        const std::string data =
            json::parse(api.requests().at(i).body)["messages"][0]["content"][0]["source"]["data"];
        return QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(data)));
    }
};

TEST_F(PhotoWordsByModel, WithoutAKeyTheUserIsSentToTheSettings)
{
    const records::ImageInfo photo = add_photo(add_note("Courses", ""));
    Tesmora& v = open_view();
    v.ai.messages_endpoint = api.endpoint();
    v.on_open_photo(photo.id);
    settle();
    ASSERT_TRUE(viewer_shown());
    click("photo-ia");
    EXPECT_EQ(toast(), "Ajoute ta clé API Claude dans Réglages");
    EXPECT_TRUE(v.ai.ai_in_flight.empty());
    QTest::qWait(300);
    EXPECT_EQ(api.request_count(), 0u);
}

TEST_F(PhotoWordsByModel, TheWordsComeAfterTheStoredOnesWhileThePillPulsesOnce)
{
    const records::ImageInfo photo = add_photo(add_note("Courses samedi", ""), 400, 300, {"chat"});
    api.delay(1500ms);
    api.reply_text(R"({"mots":["Chat","plage","#soleil"]})");
    Tesmora& v = open_with_key(photo);

    click("photo-ia");
    EXPECT_TRUE(v.ai.ai_in_flight.contains(key_of(photo)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill_text() == "Claude regarde…"; }, 2000));
    QWidget* sparkle = element("photo-ia-anim");
    ASSERT_NE(sparkle, nullptr);
    EXPECT_TRUE(sparkle->isVisible());
    auto* pulse = sparkle->findChild<QVariantAnimation*>();
    ASSERT_NE(pulse, nullptr);
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    // While it runs the pill takes no click (it is no longer the element "photo-ia"), and asking
    // again starts nothing.
    for (QWidget* idle : view_->findChildren<QWidget*>(QStringLiteral("photo-ia")))
        EXPECT_FALSE(idle->isVisible());
    QTest::mouseClick(sparkle->parentWidget(), Qt::LeftButton);
    v.ask_photo_words(photo.id);

    ASSERT_TRUE(finished(v, photo));
    EXPECT_EQ(api.request_count(), 1u);
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"chat", "plage", "soleil"}));
    EXPECT_EQ(toast(), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill_text() == "Mots par Claude"; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chips().size() == 3; }, 2000));
    // The request names the note and asks in the interface's language.
    EXPECT_NE(prompt().find("titled \"Courses samedi\""), std::string::npos) << prompt();
    EXPECT_NE(prompt().find("in Canadian French"), std::string::npos);
}

TEST_F(PhotoWordsByModel, ThePulseRunsOnlyWhileThePillIsOnScreen)
{
    const records::ImageInfo photo = add_photo(add_note("Courses", ""));
    api.hang();
    Tesmora& v = open_with_key(photo);
    click("photo-ia");
    ASSERT_TRUE(QTest::qWaitFor([&] { return element("photo-ia-anim") != nullptr; }, 2000));
    auto* pulse = element("photo-ia-anim")->findChild<QVariantAnimation*>();
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Running);
    click("photo-fermer");
    EXPECT_EQ(pulse->state(), QAbstractAnimation::Stopped);
    EXPECT_TRUE(v.ai.ai_in_flight.contains(key_of(photo))); // closing the viewer does not stop the request
}

TEST_F(PhotoWordsByModel, NothingFoundAndErrorsAreToldAndTheRequestCanBeMadeAgain)
{
    const records::ImageInfo photo = add_photo(add_note("Courses", ""), 400, 300, {"chat"});
    Tesmora& v = open_with_key(photo);
    const int64_t rev = stored_rev(photo.id);
    struct Case
    {
        int status;
        std::string body;
        std::string toast;
    };
    const Case cases[] = {
        {200, remember_test::FakeMessagesApi::text_reply(R"({"mots":[]})"), "Claude n'a rien trouvé à dire"},
        {200, remember_test::FakeMessagesApi::text_reply(R"({"autre":1})"), "Claude n'a rien trouvé à dire"},
        // Only the word the photo has already: nothing to add either.
        {200, remember_test::FakeMessagesApi::text_reply(R"({"mots":["Chat","#chat"]})"),
         "Claude n'a rien trouvé à dire"},
        {401, R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})",
         "Claude a refusé la clé API (erreur 401)"},
    };
    for (const Case& c : cases) {
        api.reply(c.status, c.body);
        v.message.toast.reset();
        // The next frame shows the pill ready again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pill_text() == "Mots par Claude"; }, 2000));
        settle();
        click("photo-ia");
        ASSERT_TRUE(finished(v, photo)) << c.toast;
        EXPECT_EQ(toast(), c.toast);
    }
    EXPECT_EQ(api.request_count(), 4u);
    EXPECT_EQ(stored_rev(photo.id), rev);
}

TEST_F(PhotoWordsByModel, WordsThePhotoHasAlreadyAreNotAddedAgain)
{
    const records::ImageInfo photo =
        add_photo(add_note("Courses", ""), 400, 300, {"chat", "plage", "ticket de caisse"});
    api.reply_text(R"({"mots":["soleil","Chat"," #plage","soleil","Ticket de caisse","mer"]})");
    Tesmora& v = open_with_key(photo);
    click("photo-ia");
    ASSERT_TRUE(finished(v, photo));
    EXPECT_EQ(stored(photo.id).words,
              (std::vector<std::string>{"chat", "plage", "ticket de caisse", "soleil", "mer"}));
    EXPECT_EQ(toast(), "");
}

TEST_F(PhotoWordsByModel, WordsThatCannotBeStoredAreToldNotLost)
{
    const records::ImageInfo photo = add_photo(add_note("Courses", ""), 400, 300, {"chat"});
    api.reply_text(R"({"mots":["plage","soleil"]})");
    Tesmora& v = open_with_key(photo);
    refuse_image_writes();
    click("photo-ia");
    ASSERT_TRUE(finished(v, photo));
    EXPECT_NE(toast().find("plage, soleil"), std::string::npos) << toast();
    EXPECT_NE(toast().find("disque plein"), std::string::npos) << toast();
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"chat"}));
}

TEST_F(PhotoWordsByModel, ThePictureGoesWithoutItsStrokesAndATrashedNoteWithoutItsTitle)
{
    const records::Note note = add_note("Secret de famille", "");
    const records::ImageInfo photo = add_photo(note, 200, 100, {}, QColor(0x30, 0xD1, 0x58));
    ASSERT_TRUE(other().set_image_strokes(photo.id, {{0xFF453AFF, 40, false, {{0, 50}, {200, 50}}}},
                                          image::flatten_strokes));
    ASSERT_TRUE(other().trash_note(note.id));
    api.reply_text(R"({"mots":["herbe"]})");
    Tesmora& v = open_with_key(photo, "en");
    click("photo-ia");
    ASSERT_TRUE(finished(v, photo));
    EXPECT_NE(prompt().find("titled \"\""), std::string::npos) << prompt();
    EXPECT_NE(prompt().find("in English"), std::string::npos);
    const QImage sent = sent_picture();
    ASSERT_FALSE(sent.isNull());
    EXPECT_EQ(sent.pixelColor(100, 50), QColor(0x30, 0xD1, 0x58));
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"herbe"}));
}

TEST_F(PhotoWordsByModel, AnUntitledNoteIsNamedWithItsConfirmedPasswordMasked)
{
    records::Note note = records::Note::create("", "code wifi : Zk8#qLm2vP\nsalon", "");
    note.secrets.yes = {secrets::short_digest("Zk8#qLm2vP")};
    ASSERT_TRUE(other().save_note(note));
    const records::ImageInfo photo = add_photo(note, 200, 100);
    api.reply_text(R"({"mots":["routeur"]})");
    Tesmora& v = open_with_key(photo);
    click("photo-ia");
    ASSERT_TRUE(finished(v, photo));
    EXPECT_EQ(prompt().find("Zk8#qLm2vP"), std::string::npos) << prompt();
    EXPECT_NE(prompt().find("titled \"code wifi : ••••••••\""), std::string::npos) << prompt();
}

TEST(PhotoAiLabel, TheSparklePulsesBetweenAThirdAndFull)
{
    EXPECT_NEAR(photos::sparkle_pulse(0), 0.675, 1e-9);
    EXPECT_NEAR(photos::sparkle_pulse(0.25), 1.0, 1e-9);
    EXPECT_NEAR(photos::sparkle_pulse(0.75), 0.35, 1e-9);
}

} // namespace
} // namespace tesmora::ui::app::testing
