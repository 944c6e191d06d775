/*
 * Feeds sample notes, stored points and marks to the deadline code and checks the rows, groups and
 * button that come out. The fixture tests write to a store first and then call collect_deadlines,
 * which reads task lines from the note bodies and points and marks from the store. The
 * DeadlineGroups tests skip the store: they build rows by hand and pass them to the grouping and
 * counting functions. Date words and groups hang on a fixed day, so the expected texts hold
 * whenever the tests run.
 */
#include "remember/deadline_groups.h"
#include "remember/deadlines.h"
#include "remember/point_marks.h"
#include "remember_test_support.h"
#include "secrets/digest.h"

namespace {

using namespace std::chrono;
using tesmora::records::Note;
using tesmora::records::Point;
using tesmora::remember::collect_deadlines;
using tesmora::remember::Date;
using tesmora::remember::DeadlineBucket;
using tesmora::remember::DeadlineItem;
using tesmora::remember::DeadlineOrigin;
using tesmora::remember::group_deadlines;
using tesmora::remember::local_time_of;
using tesmora::remember::LocalTime;
using tesmora::remember::point_mark_key;

constexpr Date today{year{2026}, month{3}, day{11}};
constexpr int64_t now_ms = 1'773'223'200'000; // 2026-03-11 10:00 UTC

class Deadlines : public remember_test::StoreFixture
{
protected:
    // Only the clock for snoozed points moves with `at`. The day stays fixed, so a test can step
    // past the end of a snooze without changing what "demain" means.
    std::vector<DeadlineItem> collect(const std::vector<Note>& notes, int64_t at = now_ms)
    {
        return collect_deadlines(*store, notes, today, at);
    }
};

TEST_F(Deadlines, EveryTaskLineIsARowWithTheDateItsTextNames)
{
    const Note note =
        add_note("  Maison  ", "Courses\n- [ ] appeler demain\n- [x] payer le loyer\n- [ ] ranger");
    const auto rows = collect({note});
    ASSERT_EQ(rows.size(), 3u);
    // "demain" is read against the fixed day, so 11 March gives 2026-03-12. The row keeps the
    // words of the task as written, date word included.
    EXPECT_EQ(rows[0], (DeadlineItem{note.id, "Maison", "appeler demain", "2026-03-12",
                                     DeadlineOrigin{DeadlineOrigin::TaskLine{1}}, false}));
    EXPECT_EQ(rows[1], (DeadlineItem{note.id, "Maison", "payer le loyer", std::nullopt,
                                     DeadlineOrigin{DeadlineOrigin::TaskLine{2}}, true}));
    EXPECT_EQ(rows[2].text, "ranger");
    EXPECT_EQ(rows[2].due, std::nullopt);
}

TEST_F(Deadlines, RowsAreSortedByDueTextWithUndatedRowsLastInNoteOrder)
{
    // Due texts are compared as strings, so "2026-03-15" comes before the same day with an hour,
    // being its prefix. That puts "b 15/03" ahead of "a 15/03 8h" although note a is given first.
    // Equal dates keep note order, as "a le 15/03" and "b 15/03" show.
    const Note a = add_note("", "- [ ] a sans date\n- [ ] a 15/03 8h\n- [ ] a le 15/03");
    const Note b = add_note("B", "- [ ] b 15/03\n- [ ] b sans date");
    ASSERT_TRUE(store->save_ai_points(
        b.id, "f", {{"point b", "2026-03-16", "suivi"}, {"point sans date", "", "a_retenir"}}));
    const auto rows = collect({a, b});
    std::vector<std::string> texts;
    for (const auto& r : rows)
        texts.push_back(r.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a le 15/03", "b 15/03", "a 15/03 8h", "point b",
                                               "a sans date", "b sans date", "point sans date"}));
    EXPECT_EQ(rows[0].note_title, "[ ] a sans date"); // the title taken from the body
    // A point is identified by a key made from its note id and its text, the same key under which
    // its mark is saved.
    EXPECT_EQ(rows[3].origin,
              (DeadlineOrigin{DeadlineOrigin::AiPoint{point_mark_key(b.id, "point b"), "suivi"}}));
}

TEST_F(Deadlines, AnUntitledNoteShowsAConfirmedPasswordOfItsFirstLineMasked)
{
    Note note = Note::create("", "mot de passe : Zk8#qLm2vP\n- [ ] changer demain", "");
    // A confirmed password is held as its digest, not as plain text. The note has no title, so its
    // first body line serves as one and has to be masked on the task row and on the point row
    // alike.
    note.secrets.yes = {tesmora::secrets::short_digest("Zk8#qLm2vP")};
    ASSERT_TRUE(store->put_note(note));
    ASSERT_TRUE(store->save_ai_points(note.id, "f", {{"Changer le mot de passe", "", "a_faire"}}));
    const auto rows = collect({note});
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& row : rows)
        EXPECT_EQ(row.note_title, "mot de passe : ••••••••") << row.text;
}

TEST_F(Deadlines, PointMarksDecideDoneAndSnoozedRows)
{
    const Note note = add_note("N", "");
    // Each text names the case its mark sets up below. "demain" gets no mark; it is there for its
    // due text.
    const std::vector<Point> points{{"fait", "2026-03-10", "a_faire"}, {"Fait majuscule", "", "a_faire"},
                                    {"espace", "", "a_faire"},         {"reporté", "", "a_faire"},
                                    {"reporté fini", "", "a_faire"},   {"vide", "", "a_faire"},
                                    {"lettres", "", "a_faire"},        {"demain", "demain", "rendez_vous"}};
    ASSERT_TRUE(store->save_ai_points(note.id, "f", points));
    // ASSERT_TRUE returns from the function it stands in, so the lambda must return void, and a
    // failure ends this call but not the test.
    const auto mark = [&](const char* text, std::string state) {
        ASSERT_TRUE(store->set_point_mark(point_mark_key(note.id, text), state));
    };
    mark("fait", "fait");
    // Only the exact text "fait" means done. A capital letter or a trailing space leaves the row
    // open.
    mark("Fait majuscule", "Fait");
    mark("espace", "fait ");
    // The number after "plus_tard:" is the end of the snooze in milliseconds. The row is hidden
    // while that end is later than now; an end equal to now already shows it again.
    mark("reporté", "plus_tard:" + std::to_string(now_ms + 60'000));
    mark("reporté fini", "plus_tard:" + std::to_string(now_ms));
    // With no readable end time the mark hides nothing, so a damaged mark cannot make a point
    // vanish.
    mark("vide", "plus_tard:");
    mark("lettres", "plus_tard:abc");

    const auto rows = collect({note});
    std::map<std::string, DeadlineItem> by_text;
    for (const auto& r : rows)
        by_text.emplace(r.text, r);
    EXPECT_FALSE(by_text.contains("reporté"));
    EXPECT_TRUE(by_text.at("fait").done);
    for (const char* text : {"Fait majuscule", "espace", "reporté fini", "vide", "lettres"}) {
        ASSERT_TRUE(by_text.contains(text)) << text;
        EXPECT_FALSE(by_text.at(text).done) << text;
    }
    // An empty due text becomes no date at all, while the stored "demain" is passed on unchanged:
    // date words are resolved in task lines, not in points.
    EXPECT_EQ(by_text.at("vide").due, std::nullopt);
    EXPECT_EQ(by_text.at("demain").due, std::optional<std::string>("demain"));

    // One minute later the snooze has ended.
    EXPECT_EQ(collect({note}, now_ms + 60'000).size(), rows.size() + 1);
}

TEST_F(Deadlines, UnreadableMarksOrPointsOnlyShortenTheList)
{
    const Note note = add_note("N", "- [ ] tâche demain");
    ASSERT_TRUE(store->save_ai_points(note.id, "f", {{"point", "", "a_faire"}}));
    ASSERT_TRUE(store->set_point_mark(point_mark_key(note.id, "point"), "fait"));
    // The mark saved above can no longer be read, so the point is still listed but as open. It is
    // rows[1] because the dated task sorts before it.
    drop_table("point_marks");
    auto rows = collect({note});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[1].done);
    // Without the points table the task line remains, since it comes from the note's body.
    drop_table("ai_points");
    rows = collect({note});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "tâche demain");
}

DeadlineItem row(std::optional<std::string> due, bool done = false, std::string text = "t")
{
    return {"n", "Note", std::move(text), std::move(due), DeadlineOrigin{DeadlineOrigin::TaskLine{0}}, done};
}

TEST(DeadlineGroups, SortsRowsIntoTheirGroupsForTheLocalTimeNow)
{
    // At 10:00 an hour of 09:00 today is already overdue and 18:00 is not. A bare date for today
    // stays in Today, as it has no hour that could have passed.
    const LocalTime now = local_time_of(today, 10, 0);
    const std::vector<std::pair<const char*, DeadlineBucket>> cases{
        {"2026-03-11T09:00", DeadlineBucket::Overdue},
        {"2026-03-10", DeadlineBucket::Overdue},
        {"2026-03-11T18:00", DeadlineBucket::Today},
        {"2026-03-11", DeadlineBucket::Today},
        {"2026-03-12", DeadlineBucket::Tomorrow},
        {"2026-03-13", DeadlineBucket::ThisWeek},
        {"2026-03-18", DeadlineBucket::ThisWeek},
        {"2026-03-19", DeadlineBucket::Later},
        {"demain", DeadlineBucket::NoDate},
    };
    for (const auto& [due, bucket] : cases) {
        EXPECT_EQ(tesmora::remember::deadline_bucket(row(due), today, now), bucket) << due;
    }
    EXPECT_EQ(tesmora::remember::deadline_bucket(row(std::nullopt), today, now), DeadlineBucket::NoDate);
    // Done wins over the date; the same row left open would be overdue.
    EXPECT_EQ(tesmora::remember::deadline_bucket(row("2026-03-01", true), today, now), DeadlineBucket::Done);
}

TEST(DeadlineGroups, NumbersTheDrawnRowsAcrossGroupsAndBadgesTheDatedOnes)
{
    const LocalTime now = local_time_of(today, 10, 0);
    const auto groups = group_deadlines({row("2026-03-10", false, "a"), row("2026-03-12T17:00", false, "c"),
                                         row("demain", false, "d"), row("2026-03-09", true, "e"),
                                         row("2026-03-11T09:00", false, "b")},
                                        now, false);
    // Groups without rows are left out, so Today, ThisWeek and Later do not appear between the
    // four that have some.
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].bucket, DeadlineBucket::Overdue);
    EXPECT_EQ(groups[0].heading, "EN RETARD");
    EXPECT_EQ(groups[0].total, 2u);
    EXPECT_EQ(groups[0].rows[0].number, 0u);
    EXPECT_EQ(groups[0].rows[0].item.text, "a");
    EXPECT_EQ(groups[0].rows[0].badge, (tesmora::remember::DueBadge{"📅 hier", true}));
    EXPECT_EQ(groups[0].rows[1].item.text, "b");
    EXPECT_EQ(groups[1].bucket, DeadlineBucket::Tomorrow);
    EXPECT_EQ(groups[1].rows[0].number, 2u);
    EXPECT_EQ(groups[1].rows[0].badge, (tesmora::remember::DueBadge{"📅 demain 17 h", false}));
    EXPECT_EQ(groups[2].heading, "SANS DATE");
    EXPECT_EQ(groups[2].rows[0].badge, std::nullopt);
    EXPECT_EQ(groups[3].heading, "FAIT");
    // Numbering runs on from group to group: a and b take 0 and 1, c takes 2, d takes 3 and the
    // done row e takes 4.
    EXPECT_EQ(groups[3].rows[0].number, 4u);

    EXPECT_EQ(group_deadlines({row("2026-03-18")}, now, true).at(0).heading, "THIS WEEK");
    EXPECT_TRUE(group_deadlines({}, now, true).empty());
}

TEST(DeadlineGroups, DrawsAtMostThirtyDoneRowsButCountsThemAll)
{
    std::vector<DeadlineItem> items(45, row("2026-03-01", true));
    items.push_back(row(std::nullopt));
    const auto groups = group_deadlines(items, local_time_of(today, 10, 0), false);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].heading, "FAIT");
    EXPECT_EQ(groups[1].total, 45u);
    EXPECT_EQ(groups[1].rows.size(), 30u);
    // The undated row comes first and takes 0, so the thirty drawn done rows take 1 to 30. The
    // fifteen that are not drawn count in the total but get no number.
    EXPECT_EQ(groups[1].rows.back().number, 30u);
}

TEST(DeadlineGroups, TheTabBadgeCountsOpenRowsDueTodayOrEarlier)
{
    const std::vector<DeadlineItem> items{row("2026-03-10"), row("2026-03-11T23:00"),
                                          row("2026-03-12"), row("2026-03-01", true),
                                          row("demain"),     row(std::nullopt)};
    // The count goes by day and takes no clock time: 23:00 today counts as much as yesterday. Done
    // rows, tomorrow and texts that are no date are left out.
    EXPECT_EQ(tesmora::remember::due_tab_badge_count(items, today), 2u);
}

TEST_F(Deadlines, TheSearchButtonNeedsAKeyAndIsQuietWhileASearchRuns)
{
    std::set<std::string> in_flight;
    EXPECT_EQ(tesmora::remember::find_deadlines_button(*store, in_flight, false), std::nullopt);
    // A key made of blanks counts as no key.
    ASSERT_TRUE(store->meta_set("claude_api_key", " \t "));
    EXPECT_EQ(tesmora::remember::find_deadlines_button(*store, in_flight, false), std::nullopt);
    ASSERT_TRUE(store->meta_set("claude_api_key", "sk-1"));
    auto button = tesmora::remember::find_deadlines_button(*store, in_flight, false);
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->running);
    EXPECT_EQ(button->label, "Chercher les échéances dans mes notes récentes");
    // The "*" entry stands for a search over the notes. While it is present the button stays but
    // changes its label.
    in_flight.insert("*");
    button = tesmora::remember::find_deadlines_button(*store, in_flight, true);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->running);
    EXPECT_EQ(button->label, "Claude is reading your notes…");
}

TEST_F(Deadlines, TheTabOfAStoreWithoutTasksIsEmpty)
{
    const Note note = add_note("N", "rien à faire");
    const auto tab = tesmora::remember::deadlines_tab(*store, {note}, {}, local_time_of(today, 10, 0), false);
    EXPECT_TRUE(tab.groups.empty());
    EXPECT_EQ(tab.button, std::nullopt);
}

} // namespace
