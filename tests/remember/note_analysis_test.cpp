/*
 * Runs analyse_note against a local fake of the Messages API and a real store, and checks when it
 * sends a request and what it leaves behind. A note's text is reduced to a fingerprint; if the
 * stored one matches, no request is made, otherwise the reply's points are saved along with the
 * new fingerprint. The tests read the request count from the fake and the points and fingerprint
 * from the store.
 */
#include "fake_messages_api.h"
#include "remember/note_analysis.h"
#include "remember_test_support.h"
#include "secrets/detect.h"
#include "secrets/digest.h"

#include <thread>

namespace {

using json = nlohmann::ordered_json;
using remember_test::FakeMessagesApi;
using tesmora::records::Note;
using tesmora::records::Point;
using tesmora::remember::analyse_note;
using tesmora::remember::note_fingerprint;

// The model's answer is itself JSON inside a text block. Its three fields become the three members
// of a Point, in this order.
constexpr const char* one_point =
    R"({"points":[{"texte":"Appeler Paul","echeance":"2026-03-12","genre":"a_faire"}]})";

class AnalyseNote : public remember_test::StoreFixture
{
protected:
    FakeMessagesApi api;
};

TEST_F(AnalyseNote, AsksOncePerTextAndStoresThePointsWithTheFingerprint)
{
    api.reply_text(one_point);
    Note note = add_note("Paul", "Appeler Paul demain matin");
    // The result has three outcomes: true when points were stored, false when the fingerprint
    // already matched, and an error when the request or the write failed.
    auto first = analyse_note(*store, "k", note, api.endpoint());
    ASSERT_TRUE(first.has_value()) << first.error().full();
    EXPECT_TRUE(*first);
    EXPECT_EQ(store->ai_points(note.id).value(),
              (std::vector<Point>{{"Appeler Paul", "2026-03-12", "a_faire"}}));
    EXPECT_EQ(store->ai_fingerprint(note.id), note_fingerprint(note));
    // The fingerprint covers the title, a newline and the body, so a change to either one asks
    // again.
    EXPECT_EQ(note_fingerprint(note), tesmora::secrets::short_digest("Paul\nAppeler Paul demain matin"));

    // Folder, pin and times are no part of the text.
    note.folder = "travail";
    note.pinned = true;
    note.modified += 5000;
    EXPECT_EQ(analyse_note(*store, "k", note, api.endpoint()), false);
    EXPECT_EQ(api.request_count(), 1u);

    note.title = "Paul B.";
    EXPECT_EQ(analyse_note(*store, "k", note, api.endpoint()), true);
    EXPECT_EQ(api.request_count(), 2u);
}

TEST_F(AnalyseNote, ABodyOfFewerThanThreeWordsStoresNoPointsWithoutAsking)
{
    // Only the body's words count, so the long title does not help. The empty list is stored with
    // its fingerprint, which is why the result is true without a request.
    Note shortnote = add_note("Un très long titre qui a beaucoup de mots", "deux mots");
    EXPECT_EQ(analyse_note(*store, "k", shortnote, api.endpoint()), true);
    EXPECT_EQ(api.request_count(), 0u);
    EXPECT_TRUE(store->ai_points(shortnote.id).value().empty());
    EXPECT_EQ(store->ai_fingerprint(shortnote.id), note_fingerprint(shortnote));

    api.reply_text(one_point);
    Note three = add_note("", "trois mots ici");
    EXPECT_EQ(analyse_note(*store, "k", three, api.endpoint()), true);
    EXPECT_EQ(api.request_count(), 1u);
}

TEST_F(AnalyseNote, ARefusalStoresTheEmptyListAndIsNotAskedAgain)
{
    // A refusal counts as an answer with no points. Its fingerprint is stored, so the second call
    // returns false.
    api.reply_content("[]", "refusal");
    Note note = add_note("x", "un texte de plusieurs mots");
    EXPECT_EQ(analyse_note(*store, "k", note, api.endpoint()), true);
    EXPECT_EQ(analyse_note(*store, "k", note, api.endpoint()), false);
    EXPECT_EQ(api.request_count(), 1u);
}

TEST_F(AnalyseNote, AFailedRequestWritesNothingSoTheTextIsAskedAboutAgain)
{
    Note note = add_note("x", "un texte de plusieurs mots");
    api.reply_text(one_point);
    ASSERT_TRUE(analyse_note(*store, "k", note, api.endpoint()).has_value());
    // The changed body no longer matches the stored fingerprint, which forces a second request,
    // and that one gets an unreadable answer.
    note.body += " de plus";
    api.reply_text("pas du JSON");
    const auto failed = analyse_note(*store, "k", note, api.endpoint());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "réponse illisible");
    // The previous points and fingerprint stay.
    EXPECT_EQ(store->ai_points(note.id).value().size(), 1u);
    EXPECT_NE(store->ai_fingerprint(note.id), note_fingerprint(note));

    api.reply_text(R"({"points":[]})");
    EXPECT_EQ(analyse_note(*store, "k", note, api.endpoint()), true);
    // One request stored the first points, one failed and one succeeded. The failed one left the
    // old fingerprint in place, so the third was made.
    EXPECT_EQ(api.request_count(), 3u);
}

TEST_F(AnalyseNote, TheFingerprintIsOfTheUnmaskedText)
{
    Note note = Note::create("Banque", "mot de passe : Tr0ub4dor&3x et appeler", "");
    // The digest is taken from the value the detector finds, so that the confirmed secret matches
    // what it will find in this body again.
    const auto hits = tesmora::secrets::detect_secrets(note.body);
    ASSERT_FALSE(hits.empty());
    note.secrets.yes.push_back(tesmora::secrets::short_digest(hits.front().value));
    ASSERT_TRUE(store->put_note(note).has_value());
    api.reply_text(R"({"points":[]})");
    ASSERT_EQ(analyse_note(*store, "k", note, api.endpoint()), true);
    EXPECT_EQ(store->ai_fingerprint(note.id), tesmora::secrets::short_digest("Banque\n" + note.body));
}

TEST_F(AnalyseNote, AStoreThatCannotBeWrittenIsAnErrorNotASuccess)
{
    api.reply_text(one_point);
    Note note = add_note("x", "un texte de plusieurs mots");
    // The request itself succeeds here; only saving the points can fail.
    drop_table("ai_points");
    const auto r = analyse_note(*store, "k", note, api.endpoint());
    EXPECT_FALSE(r.has_value());
}

TEST_F(AnalyseNote, TwoAnalysesOfOneTextAtOnceMakeOneRequest)
{
    api.reply_text(one_point);
    // The delay holds the first request open long enough for the second analysis to start before
    // anything is stored.
    api.delay(std::chrono::milliseconds(300));
    Note note = add_note("x", "un texte de plusieurs mots");
    tesmora::Result<bool> a = false, b = false;
    std::thread other([&] {
        // The other thread opens its own Store on the same directory, so the two analyses do not
        // share a Store object. `b` is read only after join.
        auto own = tesmora::store::Store::open(dir);
        ASSERT_TRUE(own.has_value());
        b = analyse_note(*own, "k", note, api.endpoint());
    });
    a = analyse_note(*store, "k", note, api.endpoint());
    other.join();
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ(api.request_count(), 1u);
    EXPECT_NE(*a, *b); // one stored, the other found the fingerprint
}

TEST_F(AnalyseNote, ABodyWithBrokenBytesIsSentAsValidUtf8)
{
    api.reply_text(R"({"points":[]})");
    // The title ends in the middle of a character, and FF and FE never occur in UTF-8. Each of
    // those two bytes must arrive as one U+FFFD.
    Note note = add_note("caf\xC3", "un texte \xFF\xFE de plusieurs mots");
    const auto r = analyse_note(*store, "k", note, api.endpoint());
    ASSERT_TRUE(r.has_value()) << r.error().full();
    const json sent = json::parse(api.requests().at(0).body);
    EXPECT_NE(sent["messages"][0]["content"].get<std::string>().find("\uFFFD\uFFFD"), std::string::npos);
}

} // namespace
