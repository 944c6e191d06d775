#include "fake_messages_api.h"
#include "records/listed_note.h"
#include "remember/analysis_schedule.h"
#include "remember/note_analysis.h"
#include "remember_test_support.h"

namespace {

using json = nlohmann::ordered_json;
using remember_test::FakeMessagesApi;
using tesmora::records::Note;
using tesmora::records::Point;
using tesmora::remember::AiInFlight;
using tesmora::remember::analysis_still_wanted;
using tesmora::remember::PointsByNote;

constexpr const char* one_point = R"({"points":[{"texte":"Appeler Paul","echeance":"","genre":"a_faire"}]})";

class Schedule : public remember_test::StoreFixture
{
protected:
    FakeMessagesApi api;
};

TEST_F(Schedule, AnAnalysisIsScheduledOnlyWithAKeyAndAnOpenNote)
{
    uint64_t counter = 7;
    const std::optional<std::string> open = "note-1";
    EXPECT_EQ(tesmora::remember::request_note_analysis(*store, open, counter), std::nullopt);
    ASSERT_TRUE(store->meta_set("claude_api_key", " \n"));
    EXPECT_EQ(tesmora::remember::request_note_analysis(*store, open, counter), std::nullopt);
    ASSERT_TRUE(store->meta_set("claude_api_key", " sk-1 "));
    EXPECT_EQ(tesmora::remember::request_note_analysis(*store, std::nullopt, counter), std::nullopt);
    EXPECT_EQ(counter, 7u);

    const auto request = tesmora::remember::request_note_analysis(*store, open, counter);
    ASSERT_TRUE(request);
    EXPECT_EQ(counter, 8u);
    EXPECT_EQ(request->counter, 8u);
    EXPECT_EQ(request->note_id, "note-1");
    EXPECT_EQ(request->api_key, " sk-1 "); // as stored; the client trims it
}

TEST(AnalysisStillWanted, OnlyTheLatestRequestOfACleanEditorForANoteNotInFlight)
{
    const AiInFlight none;
    const AiInFlight running{"n1"};
    EXPECT_TRUE(analysis_still_wanted(3, false, none, 3, "n1"));
    EXPECT_FALSE(analysis_still_wanted(4, false, none, 3, "n1")); // a later request replaced it
    EXPECT_FALSE(analysis_still_wanted(3, true, none, 3, "n1"));  // unsaved edits
    EXPECT_FALSE(analysis_still_wanted(3, false, running, 3, "n1"));
    EXPECT_TRUE(analysis_still_wanted(3, false, running, 3, "n2"));
    EXPECT_TRUE(analysis_still_wanted(3, false, AiInFlight{"*", "photo:n1"}, 3, "n1"));
}

TEST_F(Schedule, ThreeNotesOpenedWithinTheWaitAnalyseOnlyTheLast)
{
    ASSERT_TRUE(store->meta_set("claude_api_key", "k"));
    uint64_t counter = 0;
    std::vector<tesmora::remember::AnalysisRequest> pending;
    for (const char* id : {"a", "b", "c"}) {
        pending.push_back(*tesmora::remember::request_note_analysis(*store, std::string(id), counter));
    }
    std::vector<std::string> started;
    for (const auto& p : pending) {
        if (analysis_still_wanted(counter, false, {}, p.counter, p.note_id)) started.push_back(p.note_id);
    }
    EXPECT_EQ(started, std::vector<std::string>{"c"});
}

TEST_F(Schedule, TheJobAnalysesTheStoredNoteOnItsOwnConnection)
{
    api.reply_text(one_point);
    const Note note = add_note("Paul", "Appeler Paul demain matin");
    auto first = tesmora::remember::note_analysis_job(dir, note.id, "k", api.endpoint());
    ASSERT_TRUE(first.has_value()) << first.error().full();
    EXPECT_TRUE(*first);
    // The same unchanged text is never asked about twice.
    EXPECT_EQ(tesmora::remember::note_analysis_job(dir, note.id, "k", api.endpoint()), false);
    EXPECT_EQ(api.request_count(), 1u);

    const auto missing = tesmora::remember::note_analysis_job(dir, "no-such-note", "k", api.endpoint());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "note");

    // A trashed note keeps its row and is analysed like any other.
    ASSERT_TRUE(store->trash_note(note.id));
    EXPECT_TRUE(tesmora::remember::note_analysis_job(dir, note.id, "k", api.endpoint()).has_value());
}

TEST_F(Schedule, FinishingAnAnalysisShowsItsErrorOrItsStoredPoints)
{
    const Note note = add_note("Paul", "Appeler Paul demain matin");
    AiInFlight in_flight{note.id, "*"};
    std::optional<std::string> ai_error;
    PointsByNote points{{note.id, {{"ancien", "", "a_faire"}}}};

    tesmora::Result<bool> failed = std::unexpected(tesmora::Error("détail").context("API 529 : Overloaded"));
    tesmora::remember::finish_note_analysis(*store, in_flight, ai_error, points, note.id, failed);
    EXPECT_EQ(in_flight, AiInFlight{"*"});
    EXPECT_EQ(ai_error, std::optional<std::string>("API 529 : Overloaded"));
    EXPECT_EQ(points.at(note.id), (std::vector<Point>{{"ancien", "", "a_faire"}}));

    ASSERT_TRUE(store->save_ai_points(note.id, "f", {{"nouveau", "2026-03-12", "suivi"}}));
    in_flight.insert(note.id);
    tesmora::remember::finish_note_analysis(*store, in_flight, ai_error, points, note.id, false);
    EXPECT_EQ(in_flight, AiInFlight{"*"});
    EXPECT_EQ(ai_error, std::nullopt);
    EXPECT_EQ(points.at(note.id), (std::vector<Point>{{"nouveau", "2026-03-12", "suivi"}}));
}

TEST_F(Schedule, TheSearchTakesTheFirstThirtyNotesOnceAtATime)
{
    std::vector<tesmora::records::ListedNote> notes;
    for (int i = 0; i < 45; ++i)
        notes.push_back({.id = Note::create("n" + std::to_string(i), "", "").id});
    AiInFlight in_flight;
    EXPECT_EQ(tesmora::remember::start_recent_deadlines(*store, notes, in_flight), std::nullopt);
    EXPECT_TRUE(in_flight.empty());

    ASSERT_TRUE(store->meta_set("claude_api_key", "k"));
    const auto search = tesmora::remember::start_recent_deadlines(*store, notes, in_flight);
    ASSERT_TRUE(search);
    ASSERT_EQ(search->note_ids.size(), 30u);
    EXPECT_EQ(search->note_ids.front(), notes[0].id);
    EXPECT_EQ(search->note_ids.back(), notes[29].id);
    EXPECT_EQ(in_flight, AiInFlight{"*"});
    EXPECT_EQ(tesmora::remember::start_recent_deadlines(*store, notes, in_flight), std::nullopt);

    in_flight.clear();
    notes.resize(10);
    EXPECT_EQ(tesmora::remember::start_recent_deadlines(*store, notes, in_flight)->note_ids.size(), 10u);
}

TEST_F(Schedule, TheSearchCountsNewPointsAndStopsAtItsFirstError)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(add_note("n" + std::to_string(i), "un texte numéro " + std::to_string(i)).id);
    ids.insert(ids.begin() + 2, "deleted-long-ago");
    api.respond([](const remember_test::RecordedRequest& req) -> FakeMessagesApi::Reply {
        if (req.body.find("numéro 4") != std::string::npos) {
            return {500,
                    R"({"type":"error","error":{"type":"api_error","message":"Internal server error"}})"};
        }
        return {200, FakeMessagesApi::text_reply(one_point)};
    });

    const auto failed = tesmora::remember::recent_deadlines_job(dir, ids, "k", api.endpoint());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "API 500 : Internal server error");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(store->ai_points(ids[i < 2 ? i : i + 1]).value().size(), 1u) << i;
    }
    EXPECT_EQ(api.request_count(), 5u);

    AiInFlight in_flight{"*", "n"};
    std::optional<std::string> ai_error;
    EXPECT_EQ(tesmora::remember::finish_recent_deadlines(in_flight, ai_error, failed, false), std::nullopt);
    EXPECT_EQ(in_flight, AiInFlight{"n"});
    EXPECT_EQ(ai_error, std::optional<std::string>("API 500 : Internal server error"));

    api.respond([](const remember_test::RecordedRequest&) -> FakeMessagesApi::Reply {
        return {200, FakeMessagesApi::text_reply(R"({"points":[]})")};
    });
    const auto done = tesmora::remember::recent_deadlines_job(dir, ids, "k", api.endpoint());
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, 2u); // the four unchanged notes cost no request
    EXPECT_EQ(api.request_count(), 7u);
    in_flight.insert("*");
    EXPECT_EQ(tesmora::remember::finish_recent_deadlines(in_flight, ai_error, done, true),
              std::optional<std::string>("2 note(s) analysed"));
    EXPECT_EQ(ai_error, std::optional<std::string>("API 500 : Internal server error")); // left as it was
}

TEST_F(Schedule, ASearchOfNoNotesCountsZero)
{
    const auto done = tesmora::remember::recent_deadlines_job(dir, {}, "k", api.endpoint());
    ASSERT_TRUE(done.has_value());
    AiInFlight in_flight{"*"};
    std::optional<std::string> ai_error;
    EXPECT_EQ(tesmora::remember::finish_recent_deadlines(in_flight, ai_error, done, false),
              std::optional<std::string>("0 note(s) analysée(s)"));
    EXPECT_TRUE(in_flight.empty());
    EXPECT_EQ(api.request_count(), 0u);
}

} // namespace
