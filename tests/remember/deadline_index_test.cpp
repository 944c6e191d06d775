// The deadline index against collect_deadlines and group_deadlines worked out afresh, after each
// step of a sequence of edits, marks and moments.
#include "remember/deadline_groups.h"
#include "remember/deadline_index.h"
#include "remember/deadlines.h"
#include "remember/point_marks.h"
#include "remember_test_support.h"

#include <functional>

namespace {

using namespace std::chrono;
using tesmora::remember::Date;
using tesmora::remember::DeadlineIndex;
using tesmora::remember::LocalTime;
using tesmora::remember::PointsByNote;
using tesmora::store::Note;
namespace remember = tesmora::remember;

constexpr Date wednesday{year{2026}, month{3}, day{11}};
constexpr int64_t ten_am_ms = 1'773'223'200'000; // the ms clock only decides snoozes here

class DeadlineIndexTest : public remember_test::StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        now = remember::local_time_of(wednesday, 10, 0);
    }

    Note listed(const std::string& title, const std::string& body)
    {
        Note note = add_note(title, body);
        notes.insert(notes.begin(), note);
        return note;
    }

    PointsByNote points() const
    {
        PointsByNote out;
        for (const auto& note : notes)
            out[note.id] = store->ai_points(note.id).value();
        return out;
    }

    // Brings the index up to date and holds it to the list worked out afresh.
    void check(const std::optional<std::vector<std::string>>& changed, bool marks_changed, const char* step)
    {
        SCOPED_TRACE(step);
        const auto marks = remember::read_point_marks(*store);
        index.refresh(notes, points(), changed, marks_changed ? &marks : nullptr, now, now_ms);
        const auto fresh = remember::collect_deadlines(*store, notes, remember::date_of(now), now_ms);
        EXPECT_EQ(index.items(notes), fresh);
        EXPECT_EQ(index.badge(), remember::due_tab_badge_count(fresh, remember::date_of(now)));
        for (bool english : {false, true})
            EXPECT_EQ(index.groups(notes, english), remember::group_deadlines(fresh, now, english));
    }

    std::vector<Note> notes;
    DeadlineIndex index;
    LocalTime now;
    int64_t now_ms = ten_am_ms;
};

TEST_F(DeadlineIndexTest, StaysWhatTheListWorkedOutAfreshIs)
{
    const Note home =
        listed("Maison", "- [ ] appeler demain\n- [x] payer le loyer\n- [ ] ranger\n- [ ] réunion today 2pm");
    const Note work = listed("Travail", "- [ ] rapport vendredi 17h\n- [ ] client 15/03\n- [ ] archives");
    ASSERT_TRUE(store->save_ai_points(work.id, "f",
                                      {{"appeler Paul", "2026-03-11T09:00", "a_faire"},
                                       {"dossier", "2026-03-20", "suivi"},
                                       {"idée", "", "a_retenir"},
                                       {"demain", "demain", "a_faire"}}));
    check(std::nullopt, true, "first");

    // Nothing changed: the index has nothing to do.
    EXPECT_FALSE(index.refresh(notes, points(), std::vector<std::string>{}, nullptr, now, now_ms));

    notes[1].body += "\n- [ ] nouvelle tâche lundi";
    notes[1].modified += 1;
    check(std::vector<std::string>{notes[1].id}, false, "an edit");

    const Note added = listed("Ajout", "- [ ] tout en haut 12/03");
    check(std::vector<std::string>{added.id}, false, "a note added at the top");

    ASSERT_TRUE(store->save_ai_points(home.id, "g", {{"point de la maison", "2026-03-12", "a_faire"}}));
    check(std::vector<std::string>{home.id}, false, "points written");

    ASSERT_TRUE(remember::mark_point(*store, remember::point_mark_key(work.id, "dossier"),
                                     remember::mark_done, now_ms));
    check(std::vector<std::string>{}, true, "a point marked done");

    ASSERT_TRUE(remember::mark_point(*store, remember::point_mark_key(work.id, "idée"),
                                     "plus_tard:" + std::to_string(now_ms + 60'000), now_ms));
    check(std::vector<std::string>{}, true, "a point snoozed for a minute");

    now_ms += 61'000;
    EXPECT_TRUE(index.refresh(notes, points(), std::vector<std::string>{}, nullptr, now, now_ms));
    check(std::vector<std::string>{}, false, "the snooze over");

    now = remember::local_time_of(wednesday, 14, 1);
    EXPECT_TRUE(index.refresh(notes, points(), std::vector<std::string>{}, nullptr, now, now_ms));
    check(std::vector<std::string>{}, false, "14:00 passed");

    now = remember::local_time_of(remember::add_days(wednesday, 1), 8, 0);
    check(std::vector<std::string>{}, false, "the next day");

    notes.erase(notes.begin() + 1);
    check(std::vector<std::string>{work.id}, false, "a note gone");

    // Points written while the caller lost track of which notes changed.
    ASSERT_TRUE(store->save_ai_points(added.id, "h", {{"nouveau point", "2026-03-13", "a_faire"}}));
    check(std::nullopt, false, "a whole reload");
}

// A few changed notes move in the list: the other notes' rows keep their groups and follow their
// notes to their new places, as a whole arrangement would put them.
TEST_F(DeadlineIndexTest, RowsFollowTheirNotesWhenAFewNotesMove)
{
    for (int i = 0; i < 8; ++i)
        listed("Note " + std::to_string(i), "- [ ] tâche " + std::to_string(i) +
                                                (i % 2 ? " demain" : " 12/03") +
                                                "\n- [ ] sans date\n- [x] faite hier");
    ASSERT_TRUE(store->save_ai_points(notes[5].id, "f", {{"rappel", "2026-03-10", "a_faire"}}));
    check(std::nullopt, true, "first");

    const auto edited = [](Note note, const std::string& line) {
        note.body += "\n- [ ] " + line;
        note.modified += 1;
        return note;
    };
    struct Step
    {
        const char* name;
        std::function<std::vector<std::string>()> change;
    };
    const std::vector<Step> steps = {
        {"the last note edited and moved to the top",
         [&] {
             Note note = edited(notes.back(), "relancer lundi");
             notes.pop_back();
             notes.insert(notes.begin(), note);
             return std::vector<std::string>{note.id};
         }},
        {"the top note moved to the bottom",
         [&] {
             Note note = notes.front();
             notes.erase(notes.begin());
             notes.push_back(note);
             return std::vector<std::string>{note.id};
         }},
        {"two notes swapped",
         [&] {
             std::swap(notes[2], notes[5]);
             return std::vector<std::string>{notes[2].id, notes[5].id};
         }},
        {"one note gone from the middle and two new ones at the top",
         [&] {
             const std::string gone = notes[3].id;
             notes.erase(notes.begin() + 3);
             const Note first = listed("Nouvelle", "- [ ] en haut aujourd'hui");
             const Note second = listed("Autre", "- [ ] plus haut 20/03");
             return std::vector<std::string>{gone, first.id, second.id};
         }},
        {"a note changed in place",
         [&] {
             notes[4] = edited(notes[4], "la veille 10/03");
             return std::vector<std::string>{notes[4].id};
         }},
        {"a note named as changed that did not move", [&] { return std::vector<std::string>{notes[1].id}; }},
    };
    for (const Step& step : steps)
        check(step.change(), false, step.name);
}

TEST_F(DeadlineIndexTest, AGroupShowsItsFirstRowsOnlyButCountsThemAll)
{
    std::string body;
    for (int i = 0; i < 40; ++i)
        body += "- [x] fait " + std::to_string(i) + "\n";
    for (int i = 0; i < 600; ++i)
        body += "- [ ] plus tard le " + std::to_string(1 + i % 28) + "/06\n";
    listed("Beaucoup", body);
    listed("Autre", "- [ ] sans date\n- [x] fait aussi 12/03");
    check(std::nullopt, true, "many rows");
    const auto& groups = index.groups(notes, false);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back().total, 41u);
    EXPECT_EQ(groups.back().rows.size(), 30u);
}

} // namespace
