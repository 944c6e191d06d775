// The deadline index against collect_deadlines and group_deadlines worked out afresh, after each
// step of a sequence of edits, marks and moments. The index is given the notes as the window lists
// them, made from the full notes that collect_deadlines reads.
#include "../support/test_seed.h"
#include "records/listed_note.h"
#include "remember/deadline_groups.h"
#include "remember/deadline_index.h"
#include "remember/deadlines.h"
#include "remember/point_marks.h"
#include "remember/workers.h"
#include "remember_test_support.h"
#include "secrets/redact.h"

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>

namespace tesmora::remember {

// A row as a line of text, so that a failed comparison shows which rows differ.
void PrintTo(const DeadlineItem& item, std::ostream* out)
{
    *out << item.note_title << " | " << item.text << " | " << item.due.value_or("-")
         << (item.done ? " | done" : "");
}

} // namespace tesmora::remember

namespace {

using namespace std::chrono;
using tesmora::records::ListedNote;
using tesmora::records::Note;
using tesmora::remember::Date;
using tesmora::remember::DeadlineIndex;
using tesmora::remember::LocalTime;
using tesmora::remember::PointsByNote;
namespace remember = tesmora::remember;

constexpr Date wednesday{year{2026}, month{3}, day{11}};
constexpr int64_t ten_am_ms = 1'773'223'200'000; // the ms clock only decides snoozes here

// The note as the window's lists hold it.
ListedNote listed_note(const Note& note)
{
    ListedNote listed;
    listed.id = note.id;
    listed.title = tesmora::secrets::redacted_display_title(note);
    listed.folder = note.folder;
    listed.modified = note.modified;
    listed.pinned = note.pinned;
    listed.tags = tesmora::records::ListedTags(note.title, note.body);
    listed.tasks = tesmora::records::ListedTasks(note.body);
    listed.body_size = static_cast<uint32_t>(note.body.size());
    return listed;
}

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

    // The list as the window would hold it now, every note made again: the index reads its rows'
    // texts from the notes of its last refresh, never from those before.
    const std::vector<ListedNote>& relisted()
    {
        shown.clear();
        for (const Note& note : notes)
            shown.push_back(listed_note(note));
        return shown;
    }

    // Brings the index up to date and holds it to the list worked out afresh. Each index shows its
    // groups in one language, so that a group none of whose rows moved is kept from step to step.
    void check(const std::optional<std::vector<std::string>>& changed, bool marks_changed, const char* step)
    {
        SCOPED_TRACE(step);
        const auto marks = remember::read_point_marks(*store);
        const auto fresh = remember::collect_deadlines(*store, notes, remember::date_of(now), now_ms);
        const PointsByNote by_note = points();
        // Nothing is kept of the notes without rows.
        const auto with_rows = static_cast<std::size_t>(std::ranges::count_if(notes, [&](const Note& note) {
            return !tesmora::records::ListedTasks(note.body).empty() || !by_note.at(note.id).empty();
        }));
        for (auto [kept, english] : {std::pair{&index, false}, std::pair{&in_english, true}}) {
            const std::vector<ListedNote>& list = relisted();
            kept->refresh(list, by_note, changed, marks_changed ? &marks : nullptr, now, now_ms);
            EXPECT_EQ(kept->items(list), fresh);
            EXPECT_EQ(kept->badge(), remember::due_tab_badge_count(fresh, remember::date_of(now)));
            EXPECT_EQ(kept->groups(english), remember::group_deadlines(fresh, now, english)) << english;
            EXPECT_EQ(kept->kept_notes(), with_rows);
        }
    }

    std::vector<Note> notes;
    std::vector<ListedNote> shown;
    // Enough helpers that a long list is arranged in as many runs as the window arranges it in.
    tesmora::remember::Workers workers{4};
    DeadlineIndex index{workers};
    DeadlineIndex in_english{workers};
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
    EXPECT_FALSE(index.refresh(relisted(), points(), std::vector<std::string>{}, nullptr, now, now_ms));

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
    EXPECT_TRUE(index.refresh(relisted(), points(), std::vector<std::string>{}, nullptr, now, now_ms));
    check(std::vector<std::string>{}, false, "the snooze over");

    now = remember::local_time_of(wednesday, 14, 1);
    EXPECT_TRUE(index.refresh(relisted(), points(), std::vector<std::string>{}, nullptr, now, now_ms));
    check(std::vector<std::string>{}, false, "14:00 passed");

    now = remember::local_time_of(remember::add_days(wednesday, 1), 8, 0);
    check(std::vector<std::string>{}, false, "the next day");

    notes.erase(notes.begin() + 1);
    check(std::vector<std::string>{work.id}, false, "a note gone");

    // Points written while the caller lost track of which notes changed.
    ASSERT_TRUE(store->save_ai_points(added.id, "h", {{"nouveau point", "2026-03-13", "a_faire"}}));
    check(std::nullopt, false, "a whole reload");
}

// A list long enough that its rows are made on several threads: the arrangement is the one a
// single thread makes, and a later edit of a few notes follows it.
TEST_F(DeadlineIndexTest, ALongListArrangedOnSeveralThreadsIsTheListWorkedOutAfresh)
{
    const char* const lines[] = {
        "- [ ] appeler demain", "- [x] payer 12/03",       "- [ ] ranger",    "- [ ] rapport vendredi 17h",
        "- [ ] client 15/03",   "- [ ] réunion today 2pm", "texte sans tâche"};
    for (int i = 0; i < 12'000; ++i) {
        Note note =
            Note::create("Note " + std::to_string(i),
                         std::string(lines[i % 7]) + "\n" + lines[(i / 7) % 7] + " " + std::to_string(i), "");
        note.modified = 1'700'000'000'000 + i / 3; // several notes share a time
        note.pinned = i % 997 == 0;
        notes.push_back(std::move(note));
    }
    std::ranges::stable_sort(notes, [](const Note& a, const Note& b) {
        if (a.pinned != b.pinned) return a.pinned;
        return a.modified > b.modified;
    });
    const Note with_points = listed("Avec des points", "- [ ] en haut aujourd'hui");
    ASSERT_TRUE(store->save_ai_points(with_points.id, "f", {{"rappel", "2026-03-10", "a_faire"}}));
    check(std::nullopt, true, "first");

    notes[100].body += "\n- [ ] ajoutée lundi";
    notes[100].modified += 1;
    check(std::vector<std::string>{notes[100].id}, false, "an edit");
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
        {"a note edited so that its task lines stand on other lines",
         [&] {
             notes[6].body = "une ligne avant\n\n" + notes[6].body + "\n- [ ] à la fin 13/03";
             notes[6].modified += 1;
             return std::vector<std::string>{notes[6].id};
         }},
    };
    for (const Step& step : steps)
        check(step.change(), false, step.name);
}

// The rows' texts are read from the notes when they are shown: those of a note that did not change
// are found again when many new notes pushed it far from where it was placed.
TEST_F(DeadlineIndexTest, RowsShowTheirNotesTextsAfterTheNotesMovedFar)
{
    const auto add = [&](const std::string& title, const std::string& body) {
        Note note = add_note(title, body);
        note.modified = notes.empty() ? 1'700'000'000'000 : notes.front().modified + 1;
        notes.insert(notes.begin(), note);
        return note.id;
    };
    const std::string bottom = add("En bas", "intro\n- [ ] tâche du bas 12/03\n- [x] faite");
    ASSERT_TRUE(store->save_ai_points(bottom, "f", {{"rappel", "2026-03-10", "a_faire"}}));
    for (int i = 0; i < 5; ++i)
        add("Note " + std::to_string(i), "- [ ] tâche " + std::to_string(i) + " demain");
    check(std::nullopt, true, "first");

    std::vector<std::string> added;
    for (int i = 0; i < 100; ++i)
        added.push_back(add("Haut " + std::to_string(i), "- [ ] haut " + std::to_string(i)));
    check(added, false, "a hundred new notes at the top");

    ASSERT_TRUE(remember::mark_point(*store, remember::point_mark_key(bottom, "rappel"), remember::mark_done,
                                     now_ms));
    check(std::vector<std::string>{}, true, "a point of the note far below marked done");
}

// The list as the window keeps it (pinned first, then the newest): a written note lands at the
// head or after the pinned notes, a note of another device anywhere, and the clock and the marks
// move rows between groups in the same refresh as notes change.
TEST_F(DeadlineIndexTest, RowsFollowTheWindowsListThroughWritesMarksAndTheClock)
{
    for (int i = 0; i < 30; ++i) {
        Note note = add_note("Note " + std::to_string(i), "- [ ] tâche " + std::to_string(i) +
                                                              (i % 3 ? " demain" : " 12/03") +
                                                              "\n- [ ] sans date\n- [x] réglée");
        note.modified = 1'000'000 + (i / 3) * 1000; // three notes of each time
        notes.push_back(note);
    }
    const auto sort = [&] {
        std::ranges::stable_sort(notes, [](const Note& a, const Note& b) {
            if (a.pinned != b.pinned) return a.pinned;
            return a.modified > b.modified;
        });
    };
    sort();
    const std::string with_points = notes[20].id, later_points = notes[17].id;
    ASSERT_TRUE(store->save_ai_points(with_points, "f",
                                      {{"rappel", "2026-03-10", "a_faire"},
                                       {"relance", "2026-03-11T12:00", "suivi"},
                                       {"réglé", "2026-03-11T11:00", "a_faire"}}));
    // Done before its time: its pill turns to the overdue colour at 11:00, in the group it stays in.
    ASSERT_TRUE(remember::mark_point(*store, remember::point_mark_key(with_points, "réglé"),
                                     remember::mark_done, now_ms));
    check(std::nullopt, true, "first");

    int64_t latest = 2'000'000;
    const auto find = [&](const std::string& id) { return std::ranges::find(notes, id, &Note::id); };
    // Writes the note into the list as the window would list it, and names it.
    const auto write = [&](std::string id, const std::function<void(Note&)>& change) {
        auto at = find(id);
        change(*at);
        sort();
        return std::vector<std::string>{id};
    };
    const auto edited = [&](const std::string& line) {
        return [&, line](Note& note) {
            note.body += "\n- [ ] " + line;
            note.modified = latest += 1000;
        };
    };
    std::vector<Note> trash;
    struct Step
    {
        const char* name;
        std::function<std::vector<std::string>()> change;
        bool marks_changed = false;
    };
    const std::vector<Step> steps = {
        {"an edit brings a note from the end to the head",
         [&] { return write(notes.back().id, edited("lundi")); }},
        {"a note pinned", [&] { return write(notes[12].id, [](Note& note) { note.pinned = true; }); }},
        {"an edit lands after the pinned note",
         [&] { return write(notes[25].id, edited("aujourd'hui 15h")); }},
        {"an edit of the pinned note", [&] { return write(notes[0].id, edited("demain")); }},
        {"the note unpinned", [&] { return write(notes[0].id, [](Note& note) { note.pinned = false; }); }},
        {"a note of another device, older than the head, lands among the others",
         [&] { return write(notes[2].id, [](Note& note) { note.modified = 1'004'500; }); }},
        {"points written without a new time",
         [&] {
             EXPECT_TRUE(store->save_ai_points(later_points, "g", {{"point", "2026-03-12", "a_faire"}}));
             return std::vector<std::string>{later_points};
         }},
        {"a note of a time shared by two others gets points",
         [&] {
             EXPECT_TRUE(store->save_ai_points(notes[14].id, "h", {{"autre point", "", "a_retenir"}}));
             return std::vector<std::string>{notes[14].id};
         }},
        {"a note trashed",
         [&] {
             auto at = notes.begin() + 9;
             trash.push_back(*at);
             const std::string id = at->id;
             notes.erase(at);
             return std::vector<std::string>{id};
         }},
        {"the note restored",
         [&] {
             notes.push_back(trash.back());
             sort();
             return std::vector<std::string>{trash.back().id};
         }},
        {"three notes written at one moment",
         [&] {
             std::vector<std::string> ids;
             for (int k : {20, 4, 11}) {
                 Note& note = notes[static_cast<std::size_t>(k)];
                 note.body += "\n- [ ] en même temps 13/03";
                 note.modified = latest + 1000;
                 ids.push_back(note.id);
             }
             latest += 1000;
             sort();
             return ids;
         }},
        {"a mark written elsewhere with an edit",
         [&] {
             EXPECT_TRUE(remember::mark_point(*store, remember::point_mark_key(with_points, "rappel"),
                                              remember::mark_done, now_ms));
             EXPECT_TRUE(remember::mark_point(*store, remember::point_mark_key(later_points, "point"),
                                              "plus_tard:" + std::to_string(now_ms + 30'000), now_ms));
             return write(notes[5].id, edited("vendredi"));
         },
         true},
        {"the snooze ends and 11:00 passes as a note changes",
         [&] {
             now_ms += 31'000;
             now = remember::local_time_of(wednesday, 11, 1);
             return write(notes[7].id, edited("mardi"));
         }},
        {"12:00 passes alone",
         [&] {
             now = remember::local_time_of(wednesday, 12, 0) + seconds(1);
             return std::vector<std::string>{};
         }},
        {"a mark taken back elsewhere",
         [&] {
             EXPECT_TRUE(remember::mark_point(*store, remember::point_mark_key(with_points, "rappel"),
                                              std::nullopt, now_ms));
             return std::vector<std::string>{};
         },
         true},
        {"midnight",
         [&] {
             now = remember::local_time_of(remember::add_days(wednesday, 1), 0, 0) + seconds(1);
             return std::vector<std::string>{};
         }},
    };
    for (const Step& step : steps) {
        auto changed = step.change();
        check(changed, step.marks_changed, step.name);
    }
    // Forty notes written at one same moment, one after the other: the room between the ranks of
    // notes of one time runs out, and the list is arranged again from the start.
    const int64_t moment = latest += 1000;
    for (std::size_t k = 0; k < 40; ++k) {
        Note& note = notes[k % notes.size()];
        note.body += "\n- [ ] encore";
        note.modified = moment;
        const std::string id = note.id;
        sort();
        check(std::vector<std::string>{id}, false, "one of forty writes at one moment");
    }
}

// Task lines and points in one group stand by their due texts, whatever their kind: a point's due
// as the assistant wrote it (longer than a date and time, or cut short) among the task lines' dates
// and times, the rows of the same text in list order.
TEST_F(DeadlineIndexTest, TasksAndPointsShareAGroupInTheOrderOfTheirDueTexts)
{
    const Note below =
        listed("Dessous", "- [ ] a 20/03\n- [ ] b 20/03 10h\n- [ ] c 2026-03-20\n- [x] d 20/03 10h");
    const Note above = listed("Dessus", "- [ ] e 20/03 10h\n- [ ] f 21/03\n- [ ] g 19/03 23h59");
    std::vector<tesmora::records::Point> below_points = {
        {"p1", "2026-03-20", "a_faire"},
        {"p2", "2026-03-20T10:00", "a_faire"},
        {"p3", "2026-03-20T10:00 environ", "a_faire"},
        {"p4", "2026-03-20T09:59:59 et plus encore", "a_faire"},
        {"p5", "2026-03-2", "a_faire"},
        {"p6", "vers le 20", "a_faire"}};
    ASSERT_TRUE(store->save_ai_points(below.id, "f", below_points));
    // A due of the same first sixteen bytes as one below, after it by its text though above it.
    ASSERT_TRUE(store->save_ai_points(above.id, "g",
                                      {{"q1", "2026-03-20T10:00", "a_faire"},
                                       {"q2", "2026-03-20", "suivi"},
                                       {"q3", "2026-03-20T10:00 zut", "a_faire"}}));
    check(std::nullopt, true, "first");

    notes[1].body += "\n- [ ] h 20/03 10h";
    notes[1].modified += 1;
    check(std::vector<std::string>{notes[1].id}, false, "a task line of the same due added below");

    below_points.push_back({"p7", "2026-03-20T10:00 abord", "a_faire"});
    ASSERT_TRUE(store->save_ai_points(below.id, "h", below_points));
    check(std::vector<std::string>{below.id}, false, "a point below, before those above by its due");

    ASSERT_TRUE(
        remember::mark_point(*store, remember::point_mark_key(below.id, "p3"), remember::mark_done, now_ms));
    check(std::vector<std::string>{}, true, "a point of a long due marked done");

    std::swap(notes[0], notes[1]);
    check(std::vector<std::string>{notes[0].id, notes[1].id}, false, "the two notes swapped");
}

// Groups far larger than the pieces they are kept in: hundreds of notes edited at once move their
// rows in and out of them as an arrangement afresh puts them, whether the rows are moved one by
// one or everything is arranged again with the other notes' rows kept.
TEST_F(DeadlineIndexTest, ManyEditsMoveRowsThroughLargeGroups)
{
    const char* const dues[] = {"12/03", "demain", "10/03 9h", "20/03", "", "11/03 8h"};
    for (int i = 0; i < 5'000; ++i) {
        Note note = Note::create("Note " + std::to_string(i),
                                 "- [ ] une " + std::to_string(i) + " " + dues[i % 6] + "\n- [x] deux " +
                                     dues[(i / 6) % 6] + "\n- [ ] trois " + dues[(i / 36) % 6],
                                 "");
        note.modified = 1'700'000'000'000 + i / 2;
        notes.push_back(std::move(note));
    }
    std::ranges::stable_sort(notes, [](const Note& a, const Note& b) { return a.modified > b.modified; });
    check(std::nullopt, true, "first");

    const auto edit = [&](std::size_t count, std::size_t stride, const char* due) {
        std::vector<std::string> changed;
        for (std::size_t k = 0; k < count; ++k) {
            Note& note = notes[(k * stride) % notes.size()];
            note.body = "- [ ] autre " + std::string(due) + "\n" + note.body;
            note.modified += 1;
            changed.push_back(note.id);
        }
        return changed;
    };
    check(edit(200, 7, "13/03"), false, "two hundred notes edited in place");
    check(edit(1'000, 3, "demain 9h"), false, "a thousand notes edited in place");
}

// Most notes of a list have no task line and no point, and nothing is kept of them: the rows of the
// others keep the list's order (undated rows stand in it) as notes without rows move around them,
// gain their only task line and lose it again, whether the list is sorted by time as the window
// sorts it or in an order of its own.
struct ListOrder
{
    const char* name;
    bool (*before)(const Note&, const Note&);
};

void PrintTo(const ListOrder& order, std::ostream* out)
{
    *out << order.name;
}

class DeadlineIndexAmongNotesWithoutRows : public DeadlineIndexTest,
                                           public testing::WithParamInterface<ListOrder>
{
};

TEST_P(DeadlineIndexAmongNotesWithoutRows, RowsKeepTheListsOrder)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 60; ++i) {
        // Titles in an order other than the notes' times.
        const int n = i * 37 % 60;
        std::string body = "texte " + std::to_string(i);
        if (i % 6 == 0) {
            body = "- [ ] sans date " + std::to_string(i);
            if (i % 12 == 0) body += "\n- [ ] rendre 12/03";
        }
        Note note = add_note((n < 10 ? "n0" : "n") + std::to_string(n), body);
        note.modified = 1'000'000 + (i / 3) * 1000; // three notes of each time
        note.pinned = i == 7 || i == 18;
        notes.push_back(note);
        ids.push_back(note.id);
    }
    ASSERT_TRUE(store->save_ai_points(ids[25], "f", {{"rappel", "", "a_faire"}}));
    ASSERT_TRUE(store->save_ai_points(ids[40], "f", {{"suivi", "2026-03-12", "suivi"}}));
    const auto sort = [&] { std::ranges::stable_sort(notes, GetParam().before); };
    sort();
    check(std::nullopt, true, "first");

    int64_t latest = 2'000'000;
    const auto find = [&](const std::string& id) { return std::ranges::find(notes, id, &Note::id); };
    // Writes the note into the list as the window would list it, and names it.
    const auto write = [&](const std::string& id, const std::function<void(Note&)>& change) {
        change(*find(id));
        sort();
        return std::vector<std::string>{id};
    };
    const auto rewritten = [&](const std::string& body) {
        return [&, body](Note& note) {
            note.body = body;
            note.modified = latest += 1000;
        };
    };
    std::vector<Note> trash;
    const auto take_out = [&](const std::string& id) {
        const auto at = find(id);
        trash.push_back(*at);
        notes.erase(at);
    };
    const auto put_back = [&] {
        const std::string id = trash.back().id;
        notes.push_back(trash.back());
        trash.pop_back();
        sort();
        return id;
    };
    struct Step
    {
        const char* name;
        std::function<std::vector<std::string>()> change;
    };
    const std::vector<Step> steps = {
        {"a note without rows rewritten", [&] { return write(ids[13], rewritten("autre texte")); }},
        {"a note without rows gains its only task line",
         [&] { return write(ids[14], rewritten("texte\n- [ ] seule tâche")); }},
        {"it loses it again", [&] { return write(ids[14], rewritten("plus de tâche")); }},
        {"a note without rows gains a task line and keeps its time",
         [&] { return write(ids[33], [](Note& note) { note.body += "\n- [ ] sur place 13/03"; }); }},
        {"a note with rows loses them and keeps its time",
         [&] { return write(ids[30], [](Note& note) { note.body = "rien"; }); }},
        {"a note with rows of another device, retitled and older, lands among notes without rows",
         [&] {
             return write(ids[54], [](Note& note) {
                 note.title = "n05x";
                 note.modified = 1'000'000 + 4 * 1000;
             });
         }},
        {"points written for a note without rows",
         [&] {
             EXPECT_TRUE(store->save_ai_points(ids[47], "f", {{"relance", "", "a_faire"}}));
             return std::vector<std::string>{ids[47]};
         }},
        {"a note without rows pinned",
         [&] { return write(ids[21], [](Note& note) { note.pinned = true; }); }},
        {"a note with rows pinned", [&] { return write(ids[24], [](Note& note) { note.pinned = true; }); }},
        {"a pinned note with rows unpinned",
         [&] { return write(ids[18], [](Note& note) { note.pinned = false; }); }},
        {"three neighbouring notes rewritten at once, the outer two given a task line",
         [&] {
             std::vector<std::string> changed;
             for (std::size_t k = 20; k < 23; ++k) {
                 Note& note = notes[k];
                 note.title = "n30" + std::string(1, static_cast<char>('a' + (k - 20)));
                 note.modified = latest + 1000;
                 if (k != 21) note.body += "\n- [ ] voisine " + std::to_string(k);
                 changed.push_back(note.id);
             }
             latest += 1000;
             sort();
             return changed;
         }},
        {"a note with rows and a note without trashed",
         [&] {
             take_out(ids[36]);
             take_out(ids[37]);
             return std::vector<std::string>{ids[36], ids[37]};
         }},
        {"both restored",
         [&] {
             const std::string first = put_back();
             return std::vector<std::string>{first, put_back()};
         }},
        // The caller lost track of a note: the list's count tells that it is not the last one with
        // the named notes moved.
        {"a note with rows gone unnamed as another is written",
         [&] {
             take_out(ids[42]);
             return write(ids[43], rewritten("écrite"));
         }},
        {"it comes back unnamed as another is written",
         [&] {
             put_back();
             return write(ids[44], rewritten("écrite aussi"));
         }},
        {"every note but one loses its rows",
         [&] {
             std::vector<std::string> changed;
             for (Note& note : notes) {
                 if (note.id == ids[0]) continue;
                 note.body = "vide";
                 EXPECT_TRUE(store->save_ai_points(note.id, "g", {}));
                 changed.push_back(note.id);
             }
             return changed;
         }},
        {"the last one loses its rows",
         [&] { return write(ids[0], [](Note& note) { note.body = "vide"; }); }},
        {"a note gains a task line in a list without rows",
         [&] { return write(ids[5], rewritten("- [ ] la seule demain")); }},
        {"a note far from it gains one too and keeps its time",
         [&] { return write(ids[50], [](Note& note) { note.body = "- [ ] loin"; }); }},
    };
    for (const Step& step : steps) {
        auto changed = step.change();
        check(changed, false, step.name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DeadlineIndexAmongNotesWithoutRows,
    testing::Values(ListOrder{"ByTime",
                              [](const Note& a, const Note& b) {
                                  if (a.pinned != b.pinned) return a.pinned;
                                  return a.modified > b.modified;
                              }},
                    ListOrder{"ByTitle", [](const Note& a, const Note& b) { return a.title < b.title; }}),
    [](const testing::TestParamInfo<ListOrder>& info) { return info.param.name; });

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
    const auto& groups = index.groups(false);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back().total, 41u);
    EXPECT_EQ(groups.back().rows.size(), 30u);
}

} // namespace

// Random lists of notes (task lines with and without dates, done or not, points with and without
// due texts, marks, snoozes) taken through random edits, moves, marks and clock steps: after every
// step the index holds what collect_deadlines and group_deadlines give afresh.
class DeadlineIndexAtRandom : public DeadlineIndexTest
{
protected:
    static constexpr const char* task_dues[] = {
        "",           " demain", " vendredi 17h", " 12/03", " 10/03 9h", " 2026-03-20", " aujourd'hui 11h",
        " today 2pm", " lundi",  " 11/03 10h30",  " hier",  " 13/03 8h"};
    static constexpr const char* point_dues[] = {
        "",           "2026-03-10",       "2026-03-11", "2026-03-11T10:30",         "2026-03-11T12:00",
        "2026-03-12", "2026-03-12T09:00", "2026-03-20", "2026-03-20T10:00 environ", "vers le 20",
        "2026-03-2"};
    static constexpr const char* point_texts[] = {"appeler", "relancer", "dossier",
                                                  "idée",    "rappel",   "suivi"};
    static constexpr const char* genres[] = {"a_faire", "rendez_vous", "a_retenir", "suivi"};

    std::size_t pick(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
    }
    bool chance(int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; }
    template <typename T, std::size_t N> T pick_of(const T (&values)[N]) { return values[pick(N)]; }

    // A body of up to five lines: task lines, dated or not, done or not, among lines of text.
    std::string random_body()
    {
        std::string body;
        const std::size_t lines = pick(6);
        for (std::size_t k = 0; k < lines; ++k) {
            if (chance(30)) {
                body += "texte " + std::to_string(pick(100)) + "\n";
                continue;
            }
            body += chance(25) ? "- [x] " : "- [ ] ";
            body += "tâche " + std::to_string(pick(1000)) + pick_of(task_dues) + "\n";
        }
        return body;
    }

    std::vector<tesmora::records::Point> random_points()
    {
        std::vector<tesmora::records::Point> points;
        const std::size_t count = chance(60) ? 0 : 1 + pick(3);
        for (std::size_t k = 0; k < count; ++k)
            points.push_back({pick_of(point_texts), pick_of(point_dues), pick_of(genres)});
        return points;
    }

    // "fait", a snooze that ends before or after the next steps, a state that means nothing, or none.
    std::optional<std::string> random_mark()
    {
        switch (pick(5)) {
        case 0:
            return std::string(remember::mark_done);
        case 1:
            return "plus_tard:" + std::to_string(now_ms + static_cast<int64_t>(pick(4)) * 40'000 - 20'000);
        case 2:
            return std::string("Fait");
        case 3:
            return "plus_tard:" + std::to_string(now_ms + 10'800'000);
        default:
            return std::nullopt;
        }
    }

    // Points written for the note; the caller names it.
    void write_points(const std::string& id)
    {
        ASSERT_TRUE(store->save_ai_points(id, "f" + std::to_string(pick(1000)), random_points()));
    }

    // A mark set or taken back on one point of a note that has points; false when none has any.
    bool mark_a_point()
    {
        for (int tries = 0; tries < 20; ++tries) {
            const Note& note = notes[pick(notes.size())];
            const auto points = store->ai_points(note.id).value();
            if (points.empty()) continue;
            const auto& point = points[pick(points.size())];
            const auto mark = random_mark();
            EXPECT_TRUE(remember::mark_point(*store, remember::point_mark_key(note.id, point.texte),
                                             mark ? std::optional<std::string_view>(*mark) : std::nullopt,
                                             now_ms));
            return true;
        }
        return false;
    }

    void sort_as_the_window_does()
    {
        std::ranges::stable_sort(notes, [](const Note& a, const Note& b) {
            if (a.pinned != b.pinned) return a.pinned;
            return a.modified > b.modified;
        });
    }

    // `count` notes, a few of them pinned, several of one time; about one in `with_rows` with task
    // lines or points.
    void random_list(std::size_t count, std::size_t with_rows)
    {
        for (std::size_t i = 0; i < count; ++i) {
            Note note = Note::create("Note " + std::to_string(i),
                                     pick(with_rows) == 0 ? random_body() : "texte " + std::to_string(i), "");
            note.modified = latest - static_cast<int64_t>(pick(count)) * 1000;
            note.pinned = chance(3);
            notes.push_back(note);
            if (pick(with_rows) == 0 && chance(50)) write_points(note.id);
        }
        for (int k = 0; k < 5; ++k)
            mark_a_point();
        sort_as_the_window_does();
    }

    // One random step: the notes it changed, or none when the caller loses track of them.
    std::optional<std::vector<std::string>> random_step(bool& marks_changed)
    {
        std::vector<std::string> changed;
        const auto some_note = [&]() -> Note& { return notes[pick(notes.size())]; };
        const std::size_t edits = chance(10) ? 1 + pick(40) : 1 + pick(3);
        switch (pick(9)) {
        case 0: // notes written here: they go to the head, after the pinned notes
            for (std::size_t k = 0; k < edits; ++k) {
                Note& note = some_note();
                note.body =
                    chance(50) ? random_body() : note.body + "- [ ] ajout" + pick_of(task_dues) + "\n";
                note.modified = latest += chance(20) ? 0 : 1000;
                changed.push_back(note.id);
            }
            break;
        case 1: // notes of another device, older than the head, or changed in place with their time
            for (std::size_t k = 0; k < edits; ++k) {
                Note& note = some_note();
                note.body = random_body();
                if (chance(50)) note.modified -= static_cast<int64_t>(pick(5)) * 1000;
                changed.push_back(note.id);
            }
            break;
        case 2: { // notes added
            for (std::size_t k = 0; k < edits; ++k) {
                Note note = Note::create("Ajout " + std::to_string(pick(1000)), random_body(), "");
                note.modified =
                    chance(70) ? (latest += 1000) : latest - static_cast<int64_t>(pick(100)) * 1000;
                notes.push_back(note);
                changed.push_back(note.id);
            }
            break;
        }
        case 3: // notes trashed
            for (std::size_t k = 0; k < edits && notes.size() > 1; ++k) {
                const auto at = notes.begin() + static_cast<std::ptrdiff_t>(pick(notes.size()));
                changed.push_back(at->id);
                trash.push_back(*at);
                notes.erase(at);
            }
            break;
        case 4: // notes restored
            for (std::size_t k = 0; k < edits && !trash.empty(); ++k) {
                notes.push_back(trash.back());
                changed.push_back(trash.back().id);
                trash.pop_back();
            }
            break;
        case 5: // points written, without a new time
            for (std::size_t k = 0; k < edits; ++k) {
                const Note& note = some_note();
                write_points(note.id);
                changed.push_back(note.id);
            }
            break;
        case 6: // marks set, taken back or snoozed, with or without another change
            for (std::size_t k = 0; k < edits; ++k)
                marks_changed = mark_a_point() || marks_changed;
            break;
        case 7: // pinned or unpinned
            for (std::size_t k = 0; k < edits; ++k) {
                Note& note = some_note();
                note.pinned = !note.pinned;
                changed.push_back(note.id);
            }
            break;
        default: // the clock: seconds, minutes, hours, or past midnight
            switch (pick(4)) {
            case 0:
                now_ms += 30'000;
                break;
            case 1:
                now += minutes(20 + static_cast<int>(pick(60)));
                now_ms += 60'000;
                break;
            case 2:
                now += hours(1 + static_cast<int>(pick(4)));
                now_ms += 3'600'000;
                break;
            default:
                now += hours(24);
                now_ms += 86'400'000;
                break;
            }
            break;
        }
        // A note named though it did not change.
        if (chance(10)) changed.push_back(some_note().id);
        sort_as_the_window_does();
        if (chance(4)) return std::nullopt;
        return changed;
    }

    void run_steps(std::size_t steps)
    {
        for (std::size_t step = 0; step < steps; ++step) {
            bool marks_changed = false;
            const auto changed = random_step(marks_changed);
            // Marks handed over though none changed, now and then.
            check(changed, marks_changed || chance(10), ("step " + std::to_string(step)).c_str());
            if (HasFailure()) return;
        }
    }

    std::mt19937 rng{tesmora::testing::test_seed()};
    int64_t latest = 1'700'000'000'000;
    std::vector<Note> trash;
};

TEST_F(DeadlineIndexAtRandom, ShortListsStayWhatTheListWorkedOutAfreshIs)
{
    for (int round = 0; round < 6 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        notes.clear();
        trash.clear();
        random_list(20 + pick(60), 1 + pick(3));
        check(std::nullopt, true, "first");
        run_steps(50);
    }
}

// Long enough that a whole arrangement is split between threads.
TEST_F(DeadlineIndexAtRandom, ALongListStaysWhatTheListWorkedOutAfreshIs)
{
    random_list(5'000, 8);
    check(std::nullopt, true, "first");
    run_steps(8);
}
