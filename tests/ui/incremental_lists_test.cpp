// The lists a long-running window keeps by reading only what changed, held after every step of a
// sequence of writes (its own, another connection's, a `tesmora mcp` child's, a `tesmora import`
// child's, a sync round's) to those of a window opened afresh on the same store.
#include "../mcp/mcp_child.h"
#include "../store/counted_afresh.h"
#include "../support/raw_connection.h"
#include "view_fixture.h"

#include "analysis/tasks.h"
#include "platform/child_process.h"
#include "records/uuid.h"
#include "remember/deadline_index.h"
#include "remember/point_marks.h"
#include "remember/workers.h"
#include "sync/changes.h"
#include "ui/lists/lists_reading.h"
#include "ui/lists/note_listing.h"
#include "ui/notes/note_filter.h"
#include "ui/notes/note_list_column.h"
#include "ui/notes/note_list_model.h"
#include "ui/notes/note_list_view.h"
#include "ui/notes/note_row_delegate.h"
#include "ui/timeline/timeline_screen.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QThreadPool>

#include <fmt/format.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <unordered_set>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;

namespace {

tesmora::ui::timeline::TimelineScreen& timeline_screen(Tesmora& v)
{
    return *static_cast<tesmora::ui::timeline::TimelineScreen*>(v.screen(tesmora::ui::app::Panel::Timeline));
}

ui::notes::NoteListColumn& note_column(Tesmora& v)
{
    return *static_cast<ui::notes::NoteListColumn*>(v.screen(Panel::NoteList));
}

// The row of a note as SQL reads it, 0 for none.
int64_t sql_rowid(const store::Store& store, const std::string& id)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(tesmora::testing::raw_connection(store), "SELECT rowid FROM notes WHERE id=?1", -1,
                       &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    const int64_t rowid = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    return rowid;
}

namespace fs = std::filesystem;

std::string tools_call(const std::string& tool, const std::string& arguments)
{
    return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}\n";
}

// The ids the notes list shows for a query and a filter, found as the list finds them (with the
// search index and the listed hashtags, a few notes at a time, narrowing from the query typed
// before it) or by reading every note.
std::vector<std::string> shown(Tesmora& view, const std::string& query, const ListFilter& filter,
                               bool indexed, const std::string& typed_before = "")
{
    ui::notes::NoteListHelp help;
    help.holding = [&view](std::string_view asked_query, std::span<const records::ListedNote* const> asked) {
        return view.lists().notes_holding(asked_query, asked);
    };
    std::optional<std::vector<std::size_t>> within;
    std::optional<std::unordered_set<std::string>> candidates;
    if (indexed) {
        if (!typed_before.empty()) {
            // The query before it, left under way after its first part.
            ui::notes::ListFiltering before(filter, typed_before, view.lists().notes().size());
            before.run(view.lists().notes(), help, 2);
            within = before.may_pass();
        } else if (auto ids = view.store.search_candidates(query); ids && *ids) {
            candidates.emplace((*ids)->begin(), (*ids)->end());
        }
    }
    ui::notes::ListFiltering filtering(filter, query, view.lists().notes().size(), std::move(within),
                                       std::move(candidates));
    while (!filtering.done())
        EXPECT_TRUE(filtering.run(view.lists().notes(), help, 1));
    std::vector<std::string> out;
    for (std::size_t at : filtering.passed())
        out.push_back(view.lists().notes()[at].id);
    if (!indexed) {
        std::vector<std::string> plain;
        // Every listed note's stored text, read on its own.
        for (const auto& listed : view.lists().notes()) {
            const records::Note note = view.lists().stored_note(listed.id).value();
            if (ui::notes::note_passes_filter(filter, listed) &&
                ui::notes::text_matches_query(query, note.title, note.body))
                plain.push_back(note.id);
        }
        EXPECT_EQ(out, plain) << query;
    }
    return out;
}

class IncrementalLists : public ViewTest
{
protected:
    // Everything the screens read, the long-running view's against a fresh one's.
    void expect_same_as_a_fresh_view(Tesmora& kept, const std::string& step)
    {
        SCOPED_TRACE(step);
        auto created = Tesmora::create(loopback_sync());
        ASSERT_TRUE(created);
        std::unique_ptr<Tesmora> fresh = std::move(*created);
        EXPECT_EQ(kept.lists().notes(), fresh->lists().notes());
        EXPECT_EQ(kept.lists().trashed_notes(), fresh->lists().trashed_notes());
        EXPECT_EQ(kept.lists().folder_counts(), fresh->lists().folder_counts());
        EXPECT_EQ(*kept.lists().known_tags(), *fresh->lists().known_tags());
        EXPECT_EQ(kept.lists().images_by_note(), fresh->lists().images_by_note());
        EXPECT_EQ(kept.lists().ai_points_by_note(), fresh->lists().ai_points_by_note());
        EXPECT_EQ(kept.counters.word_count, fresh->counters.word_count);
        EXPECT_EQ(kept.counters.tasks_done, fresh->counters.tasks_done);
        EXPECT_EQ(kept.counters.tasks_total, fresh->counters.tasks_total);
        EXPECT_EQ(kept.lists().rail_counts().notes, fresh->lists().rail_counts().notes);
        EXPECT_EQ(kept.lists().rail_counts().photos, fresh->lists().rail_counts().photos);
        EXPECT_EQ(kept.lists().rail_counts().trash, fresh->lists().rail_counts().trash);

        auto& kept_deadlines = kept.lists().deadline_list();
        auto& fresh_deadlines = fresh->lists().deadline_list();
        EXPECT_EQ(kept_deadlines.items(kept.lists().notes()), fresh_deadlines.items(fresh->lists().notes()));
        EXPECT_EQ(kept_deadlines.badge(), fresh_deadlines.badge());
        // In the window's language only: the kept groups whose rows did not move are kept from
        // step to step, and another language would make them all again.
        EXPECT_EQ(kept_deadlines.groups(false), fresh_deadlines.groups(false));

        for (const std::string query : {"", "r", "ré", "réunion", "tâche", "zzz", "#projet", "demain"}) {
            EXPECT_EQ(shown(kept, query, {}, true), shown(*fresh, query, {}, false)) << query;
        }
        // Typed on from a shorter query whose filtering was still under way.
        for (const auto& [before, query] : std::vector<std::pair<std::string, std::string>>{
                 {"r", "ré"}, {"ré", "réunion"}, {"t", "tâche"}, {"de", "demain"}, {"#", "#projet"}}) {
            EXPECT_EQ(shown(kept, query, {}, true, before), shown(*fresh, query, {}, false)) << query;
        }
        for (const std::string tag : {"projet", "maison"}) {
            const ListFilter filter{ListFilter::Hashtag{tag}};
            EXPECT_EQ(shown(kept, "", filter, true), shown(*fresh, "", filter, false)) << tag;
        }
        if (fresh->sync) fresh->sync->stop();
    }

    // The timeline's rows as the kept window shows them (worked out by its first reading, when the
    // lists did not change after it) and as a fresh window's first render builds them.
    void expect_the_timeline_of_a_fresh_view(Tesmora& kept)
    {
        auto created = Tesmora::create(loopback_sync());
        ASSERT_TRUE(created);
        std::unique_ptr<Tesmora> fresh = std::move(*created);
        for (Tesmora* view : {&kept, fresh.get()}) {
            view->on_show_timeline();
            view->render();
        }
        EXPECT_EQ(*timeline_screen(kept).rows(), *timeline_screen(*fresh).rows());
        EXPECT_EQ(timeline_screen(kept).rows_hash(), timeline_screen(*fresh).rows_hash());
        if (fresh->sync) fresh->sync->stop();
    }

    void tick(Tesmora& view) { view.poll_tick(); }

    // Twelve notes with hashtags, task lines and folders, in pairs of equal modified times, the
    // fifth pinned, the one at `trashed` (if any) in the trash.
    void seed(int trashed)
    {
        for (int i = 0; i < 12; ++i) {
            records::Note note = records::Note::create(
                fmt::format("Note {}", i),
                fmt::format("#projet réunion {}\n- [ ] tâche demain {}\n- [x] faite\n#maison", i, i),
                i % 3 ? "a/b" : "");
            note.modified = 1'700'000'000'000 + (i / 2) * 1000;
            note.pinned = i == 4;
            note.deleted = i == trashed;
            ASSERT_TRUE(other().put_note(note));
            seeded.push_back(note);
        }
    }

    std::vector<records::Note> seeded;
};

TEST_F(IncrementalLists, AfterEveryKindOfWriteTheListsAreThoseOfAFreshLoad)
{
    seed(-1);
    Tesmora& view = open_view();
    expect_same_as_a_fresh_view(view, "the first load");

    tesmora::testing::McpChild mcp(TESMORA_BINARY, dir_.path().toStdString());
    ASSERT_TRUE(mcp.send(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"
                         "\n"));
    ASSERT_TRUE(mcp.read_line());
    auto call = [&](const std::string& tool, const std::string& arguments) {
        ASSERT_TRUE(mcp.send(tools_call(tool, arguments)));
        auto reply = mcp.read_line();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->find("isError\":true"), std::string::npos) << *reply;
    };

    const fs::path import_dir = fs::path(dir_.path().toStdString()) / "to-import";
    const fs::path peer_dir = fs::path(dir_.path().toStdString()) / "peer";
    const sync::SyncCode code = [] {
        sync::SyncCode c;
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            c.bytes[i] = static_cast<uint8_t>(7 + i);
        return c;
    }();

    struct Step
    {
        const char* name;
        std::function<void()> write;
    };
    const std::vector<Step> steps = {
        {"an edit by another connection",
         [&] {
             records::Note note = other().get_note(seeded[3].id).value().value();
             note.body += "\n- [ ] appeler lundi #nouveau";
             ASSERT_TRUE(other().save_note(note));
             tick(view);
         }},
        {"a note made by the MCP server",
         [&] {
             call(
                 "creer_note",
                 R"({"titre":"Réunion MCP","corps":"- [ ] préparer vendredi 17h\n#projet","dossier":"a/c"})");
             tick(view);
         }},
        {"a note trashed by the MCP server",
         [&] {
             call("supprimer_note", R"({"id":")" + seeded[5].id + R"("})");
             tick(view);
         }},
        {"a task ticked by the MCP server",
         [&] {
             call("cocher_tache", R"({"note_id":")" + seeded[6].id + R"(","ligne":1})");
             tick(view);
         }},
        {"a restore in the window", [&] { view.on_restore_note(seeded[5].id); }},
        {"a purge by another connection",
         [&] {
             ASSERT_TRUE(other().trash_note(seeded[7].id));
             ASSERT_TRUE(other().purge_note(seeded[7].id));
             tick(view);
         }},
        {"notes imported by `tesmora import`",
         [&] {
             fs::create_directories(import_dir);
             for (int i = 0; i < 3; ++i)
                 std::ofstream(import_dir / fmt::format("importée {}.md", i))
                     << "---\ntitle: Importée " << i << "\ntags: [projet]\n---\n- [ ] relire demain\n";
             auto ran = platform::run_child_process(TESMORA_BINARY, {"import", import_dir.string()},
                                                    std::chrono::seconds(60));
             ASSERT_TRUE(ran && ran->succeeded()) << (ran ? ran->err : ran.error().message());
             tick(view);
         }},
        {"a sync round with a peer",
         [&] {
             auto peer = store::Store::open(peer_dir).value();
             records::Note newer = other().get_note(seeded[8].id).value().value();
             newer.title = "Changée sur l'autre appareil";
             newer.modified += 10'000;
             ASSERT_TRUE(peer.put_note(newer));
             ASSERT_TRUE(
                 peer.put_note(records::Note::create("Du pair", "- [ ] rappeler demain #maison", "")));
             records::Note gone = other().get_note(seeded[9].id).value().value();
             gone.deleted = true;
             gone.modified += 10'000;
             ASSERT_TRUE(peer.put_note(gone));
             auto batch = sync::collect_changes_since(peer, code, 0).value();
             auto applied = sync::apply_records(other(), code, batch.records);
             ASSERT_TRUE(applied) << applied.error().message();
             EXPECT_EQ(applied->written, 3u);
             tick(view);
         }},
        {"points written by an analysis",
         [&] {
             ASSERT_TRUE(other().save_ai_points(
                 seeded[10].id, "empreinte",
                 {{"appeler Paul", "2026-03-15", "a_faire"}, {"idée", "", "a_retenir"}}));
             tick(view);
         }},
        {"a point marked done in the window",
         [&] {
             view.mark_point(remember::point_mark_key(seeded[10].id, "appeler Paul"), remember::mark_done);
         }},
        {"a point snoozed and the other's mark taken back by another connection",
         [&] {
             const int64_t at = records::now_millis();
             ASSERT_TRUE(remember::mark_point(other(), remember::point_mark_key(seeded[10].id, "idée"),
                                              remember::mark_snooze, at));
             ASSERT_TRUE(remember::mark_point(
                 other(), remember::point_mark_key(seeded[10].id, "appeler Paul"), std::nullopt, at));
             tick(view);
         }},
        {"a photo added by another connection",
         [&] {
             records::ImageInfo info{records::new_uuid(), seeded[11].id, 5, 5, false, {}, {"plage"}};
             ASSERT_TRUE(other().put_image(info));
             tick(view);
         }},
        {"the window's own save",
         [&] {
             view.open_note(seeded[2].id);
             view.inputs.body_editor->setPlainText("texte changé #projet\n- [ ] nouvelle tâche demain");
             ASSERT_TRUE(view.save_open_note());
             view.reload();
         }},
        {"saves in the window of notes another connection moved",
         [&] {
             // The store holds them elsewhere than the list until the tick: each save finds its
             // note in the list all the same, once, twice, and after another note's save.
             for (int i : {4, 1}) {
                 records::Note moved = other().get_note(seeded[i].id).value().value();
                 moved.modified += 50'000;
                 ASSERT_TRUE(other().put_note(moved));
             }
             for (int i : {4, 4, 1, 4}) {
                 view.open_note(seeded[i].id);
                 view.inputs.body_editor->setPlainText(QString::fromStdString(fmt::format(
                     "encore #jardin\n- [ ] tâche {} demain\n#maison", view.editing.edit_generation)));
                 ASSERT_TRUE(view.save_open_note());
             }
             tick(view);
         }},
        {"a pin in the window",
         [&] {
             view.open_note(seeded[0].id);
             view.on_toggle_pin();
         }},
        {"many notes at once",
         [&] {
             ASSERT_TRUE(other().write_transaction([&]() -> Result<void> {
                 for (int i = 0; i < 60; ++i) {
                     records::Note note =
                         records::Note::create(fmt::format("Lot {}", i), "- [ ] lot demain #projet", "");
                     note.modified = 1'700'000'000'000 + 500; // all at one time, among the others
                     if (auto put = other().put_note(note); !put) return put;
                 }
                 return {};
             }));
             tick(view);
         }},
        {"a store whose revisions went back",
         [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open((dir_.path().toStdString() + "/tesmora.db").c_str(), &db), SQLITE_OK);
             ASSERT_EQ(sqlite3_exec(db,
                                    ("UPDATE notes SET rev=0, title='Réécrite' WHERE id='" + seeded[1].id +
                                     "'; UPDATE notes SET rev=0; UPDATE meta SET value='0' WHERE key='rev';")
                                        .c_str(),
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             tick(view);
         }},
    };
    for (const Step& step : steps) {
        step.write();
        settle();
        expect_same_as_a_fresh_view(view, step.name);
        // The counts the long-running `tesmora mcp` keeps, against every live note counted afresh.
        ASSERT_TRUE(mcp.send(tools_call("statistiques", "{}")));
        const auto stats = mcp.read_line();
        ASSERT_TRUE(stats);
        const store::LiveTextCounts fresh = tesmora::testing::counted_afresh(other());
        for (const auto& [name, value] :
             std::vector<std::pair<const char*, uint64_t>>{{"notes", fresh.notes},
                                                           {"mots", fresh.words},
                                                           {"taches", fresh.tasks},
                                                           {"taches_faites", fresh.tasks_done}}) {
            EXPECT_NE(stats->find(fmt::format(R"(\"{}\": {})", name, value)), std::string::npos)
                << step.name << ": " << *stats;
        }
    }
}

// A large store is read away from the UI thread at the first load: meanwhile the window shows the
// head of its lists with the rail's counts of the whole store and no counters yet; once the reading
// is in, with what was written meanwhile (by the window, by another connection), the lists are
// those of a fresh load.
TEST_F(IncrementalLists, AReadingAwayFromTheUiThreadEndsWithTheListsOfAFreshLoad)
{
    seed(9);
    ASSERT_TRUE(
        other().save_ai_points(seeded[10].id, "empreinte", {{"appeler Paul", "2026-03-15", "a_faire"}}));
    ASSERT_TRUE(other().put_image(
        records::ImageInfo{records::new_uuid(), seeded[11].id, 5, 5, false, {}, {"plage"}}));
    ASSERT_TRUE(
        other().put_image(records::ImageInfo{records::new_uuid(), seeded[9].id, 6, 6, false, {}, {}}));

    struct Case
    {
        const char* name;
        std::function<void(Tesmora&)> meanwhile;
    };
    const std::vector<Case> cases = {
        {"nothing written meanwhile", [](Tesmora&) {}},
        {"another connection's edit and trash meanwhile",
         [&](Tesmora& view) {
             records::Note note = other().get_note(seeded[3].id).value().value();
             note.body += "\n- [ ] appeler lundi #nouveau";
             ASSERT_TRUE(other().save_note(note));
             ASSERT_TRUE(other().trash_note(seeded[6].id));
             view.poll_tick();
         }},
        {"the window's own save meanwhile",
         [&](Tesmora& view) {
             view.open_note(seeded[2].id);
             view.inputs.body_editor->setPlainText("texte changé #jardin\n- [ ] nouvelle tâche demain");
             ASSERT_TRUE(view.save_open_note());
         }},
    };
    // Read by one connection, and by one per row, the writes meanwhile landing between the ranges.
    const std::size_t rows_per_reader_was = rows_per_reader;
    for (const std::size_t per_reader : {rows_per_reader_was, std::size_t{1}})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(per_reader);
            std::unique_ptr<Tesmora> view;
            {
                const std::size_t was = NoteLists::read_in_background_from;
                NoteLists::read_in_background_from = 1;
                rows_per_reader = per_reader;
                auto created = Tesmora::create(loopback_sync());
                NoteLists::read_in_background_from = was;
                ASSERT_TRUE(created);
                view = std::move(*created);
            }
            // No event has run yet: the reading's answer cannot have come in.
            ASSERT_TRUE(view->lists().loading());
            {
                auto fresh = Tesmora::create(loopback_sync());
                ASSERT_TRUE(fresh);
                // Every note of so small a store lies in the head.
                EXPECT_EQ(view->lists().notes(), (*fresh)->lists().notes());
                EXPECT_EQ(view->lists().trashed_notes(), (*fresh)->lists().trashed_notes());
                EXPECT_EQ(view->lists().images_by_note(), (*fresh)->lists().images_by_note());
                EXPECT_EQ(view->lists().rail_counts().notes, (*fresh)->lists().rail_counts().notes);
                EXPECT_EQ(view->lists().rail_counts().photos, (*fresh)->lists().rail_counts().photos);
                EXPECT_EQ(view->lists().rail_counts().trash, (*fresh)->lists().rail_counts().trash);
                EXPECT_EQ(view->counters.word_count, 0u);
                EXPECT_TRUE(view->lists().known_tags()->empty());
                if ((*fresh)->sync) (*fresh)->sync->stop();
            }
            c.meanwhile(*view);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view->lists().loading(); }, 60000));
            rows_per_reader = rows_per_reader_was;
            settle();
            expect_same_as_a_fresh_view(*view, c.name);
            expect_the_timeline_of_a_fresh_view(*view);
            if (view->sync) view->sync->stop();
            // The next case's window reads the store as this one left it.
            seeded[3] = other().get_note(seeded[3].id).value().value();
        }
}

// A window closed during its first reading does not wait for it: the reading stops at its next step
// and its lists are dropped; the store is left as it was.
TEST_F(IncrementalLists, AReadingAwayFromTheUiThreadStopsWhenAsked)
{
    seed(9);
    {
        remember::Workers workers(remember::Workers::helpers_for_this_machine());
        const std::atomic<bool> stop{true};
        EXPECT_FALSE(read_lists(other(), workers, &stop).has_value());
        const std::atomic<bool> go_on{false};
        auto whole = read_lists(other(), workers, &go_on);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->notes.size(), 11u);
        // The counts of the reading are those of its notes counted one by one.
        ListIndex again;
        for (const auto& note : whole->notes)
            again.add_live(note);
        EXPECT_EQ(again.words(), whole->index.words());
        EXPECT_EQ(again.tasks(), whole->index.tasks());
        EXPECT_EQ(again.tag_counts(), whole->index.tag_counts());
        EXPECT_EQ(again.folder_counts(), whole->index.folder_counts());
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::size_t was = NoteLists::read_in_background_from;
        NoteLists::read_in_background_from = 1;
        auto created = Tesmora::create(loopback_sync());
        NoteLists::read_in_background_from = was;
        ASSERT_TRUE(created);
        ASSERT_TRUE((*created)->lists().loading());
        if ((*created)->sync) (*created)->sync->stop();
        // Closed before any event ran: the reading's answer finds no window to go to.
        created->reset();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
        settle();
    }
    auto fresh = Tesmora::create(loopback_sync());
    ASSERT_TRUE(fresh);
    EXPECT_EQ((*fresh)->lists().notes().size(), 11u);
    EXPECT_EQ((*fresh)->lists().trashed_notes().size(), 1u);
    if ((*fresh)->sync) (*fresh)->sync->stop();
}

// A store read by several connections at once, each over its own range of rows, and counted by
// several threads, each over its own chunk of notes, gives the lists of one connection's reading
// counted by one thread: every note once, in the lists' orders across the ranges' ends, with its
// points, counts and row, whatever gaps the rows have (purged notes keep theirs, read by no one).
TEST_F(IncrementalLists, AReadingSharedBetweenConnectionsGivesTheListsOfOne)
{
    seed(9);
    ASSERT_TRUE(other().purge_note(seeded[0].id));
    ASSERT_TRUE(other().trash_note(seeded[11].id));
    ASSERT_TRUE(other().purge_note(seeded[11].id));
    ASSERT_TRUE(other().trash_note(seeded[7].id));
    ASSERT_TRUE(
        other().save_ai_points(seeded[5].id, "empreinte", {{"appeler Paul", "2026-03-15", "a_faire"}}));
    ASSERT_TRUE(
        other().save_ai_points(seeded[8].id, "empreinte", {{"écrire à Anne", "2026-04-01", "a_faire"}}));
    ASSERT_TRUE(
        other().put_image(records::ImageInfo{records::new_uuid(), seeded[6].id, 5, 5, false, {}, {"plage"}}));
    const records::Note last = records::Note::create("Dernière", "- [ ] #projet ranger", "c");
    ASSERT_TRUE(other().put_note(last));

    const std::size_t was = rows_per_reader;
    remember::Workers workers(remember::Workers::helpers_for_this_machine());
    const auto read = [&](std::size_t per_reader) {
        rows_per_reader = per_reader;
        auto lists = read_lists(other(), workers, nullptr);
        rows_per_reader = was;
        return lists;
    };
    const auto one = read(std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(one);
    ASSERT_EQ(one->notes.size(), 9u);
    ASSERT_EQ(one->trashed.size(), 2u);
    for (const std::size_t per_reader : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        SCOPED_TRACE(per_reader);
        const auto shared = read(per_reader);
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->notes, one->notes);
        EXPECT_EQ(shared->trashed, one->trashed);
        EXPECT_EQ(shared->points, one->points);
        EXPECT_EQ(shared->images, one->images);
        EXPECT_EQ(shared->note_rev, one->note_rev);
        EXPECT_EQ(shared->image_rev, one->image_rev);
        EXPECT_EQ(shared->points_written, one->points_written);
        EXPECT_EQ(shared->index.words(), one->index.words());
        EXPECT_EQ(shared->index.tasks(), one->index.tasks());
        EXPECT_EQ(shared->index.tag_counts(), one->index.tag_counts());
        EXPECT_EQ(shared->index.folder_counts(), one->index.folder_counts());
        // Each note as the lists keep it (its row, tags, task lines and counts included) is what
        // its stored record gives.
        for (const auto* list : {&shared->notes, &shared->trashed}) {
            for (const auto& note : *list) {
                const records::Note stored = other().get_note(note.id).value().value();
                EXPECT_EQ(note, listed_note_of(stored, note.rowid)) << note.title;
                EXPECT_EQ(note.rowid, sql_rowid(other(), note.id)) << note.title;
            }
        }
    }
}

// The notes list over a few changed notes: only their rows go and come (the model says which, the
// list is never made again), and the rows, their heights, the open note and the scroll position are
// what a fresh window shows; the list keeps its place while the order stays, and starts again from
// its first row when the order changed, as it always has.
TEST_F(IncrementalLists, TheNotesListMovesOnlyTheRowsOfTheChangedNotes)
{
    std::vector<records::Note> notes;
    for (int i = 0; i < 40; ++i) {
        // Some rows with a meta line (a folder, task lines), some without: two heights.
        records::Note note = records::Note::create(fmt::format("Note {}", i),
                                                   i % 4 == 0 ? "- [ ] tâche #projet" : "texte #projet",
                                                   i % 5 == 0 ? "dossier" : "");
        note.modified = 1'700'000'000'000 + i * 1000;
        ASSERT_TRUE(other().put_note(note));
        notes.push_back(note);
    }
    Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    auto* column = static_cast<ui::notes::NoteListColumn*>(view.screen(Panel::NoteList));
    ui::notes::NoteListModel& model = *column->model();
    ui::notes::NoteListView& list = *column->list();
    QScrollBar& bar = *list.verticalScrollBar();

    struct Notices
    {
        int resets = 0, inserted = 0, removed = 0;
    } notices;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++notices.resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) { notices.inserted += last - first + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { notices.removed += last - first + 1; });

    const auto save_elsewhere = [&](int i, const std::string& body) {
        records::Note note = other().get_note(notes[i].id).value().value();
        note.body = body;
        ASSERT_TRUE(other().save_note(note));
    };
    struct Step
    {
        const char* name;
        std::function<void()> write;
        int inserted, removed;
        bool order_kept;
        ListFilter filter{};
    };
    const std::vector<Step> steps = {
        {"the top note saved elsewhere, its place kept", [&] { save_elsewhere(39, "- [ ] nouvelle tâche"); },
         0, 0, true},
        {"a note saved elsewhere comes to the top", [&] { save_elsewhere(7, "- [ ] à faire"); }, 1, 1, false},
        {"the open note saved elsewhere comes to the top", [&] { save_elsewhere(20, "ouverte, changée"); }, 1,
         1, false},
        {"a note trashed elsewhere", [&] { ASSERT_TRUE(other().trash_note(notes[12].id)); }, 0, 1, false},
        {"a note restored elsewhere", [&] { ASSERT_TRUE(other().restore_note(notes[12].id)); }, 1, 0, false},
        {"a new note from elsewhere",
         [&] {
             records::Note note = records::Note::create("Neuve", "", "");
             ASSERT_TRUE(other().save_note(note));
         },
         1, 0, false},
        {"a write that changes no note", [&] { ASSERT_TRUE(other().meta_set("autre", "valeur")); }, 0, 0,
         true},
        {"a note that loses the hashtag listed", [&] { save_elsewhere(24, "plus de mot-dièse"); }, 0, 1,
         false, ListFilter{ListFilter::Hashtag{"projet"}}},
        {"a note that gains the hashtag listed", [&] { save_elsewhere(24, "de retour #projet"); }, 1, 0,
         false, ListFilter{ListFilter::Hashtag{"projet"}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        view.shown.list_filter = step.filter;
        view.open_note(notes[20].id);
        view.render();
        settle();
        ASSERT_GT(bar.maximum(), 300);
        bar.setValue(300);
        notices = {};
        step.write();
        view.poll_tick();
        settle();

        EXPECT_EQ(notices.resets, 0);
        EXPECT_EQ(notices.inserted, step.inserted);
        EXPECT_EQ(notices.removed, step.removed);
        EXPECT_EQ(bar.value(), step.order_kept ? 300 : 0);
        EXPECT_EQ(note_column(view).list_state().scroll_top, bar.value());
        EXPECT_EQ(view.editing.open_note_id, notes[20].id);

        auto created = Tesmora::create(loopback_sync());
        ASSERT_TRUE(created);
        std::unique_ptr<Tesmora> fresh = std::move(*created);
        const std::vector<std::string> expected = shown(*fresh, "", step.filter, false);
        ASSERT_EQ(note_column(view).shown_ids(), expected);
        ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(note_column(view).list_state().item_count, expected.size());
        for (int row = 0; row < model.rowCount(); ++row) {
            const records::ListedNote* note = model.note_at(row);
            ASSERT_NE(note, nullptr) << row;
            EXPECT_EQ(note->id, expected[static_cast<std::size_t>(row)]) << row;
            const std::string body = view.lists().stored_note(note->id).value().body;
            const bool meta = !note->folder.empty() || !analysis::task_lines(body).empty();
            const bool last = row + 1 == model.rowCount();
            EXPECT_EQ(list.visualRect(model.index(row, 0)).height(),
                      ui::notes::NoteRowDelegate::row_height(meta, last))
                << row;
        }
        if (fresh->sync) fresh->sync->stop();
    }
}

} // namespace
