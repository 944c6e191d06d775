/*
 * Runs the tools that list, tick and add tasks against a store made afresh for each test. A test
 * writes notes, calls a tool with JSON text, then reads the note back to compare its exact body
 * and time. Errors arrive as text starting with "!", so failures are compared like results.
 */
#include "store_fixture.h"

using tesmora::mcp::Json;

namespace {

// Small offsets from this fix the order of the notes. It must not be 0, which add_note ignores,
// and must lie before the time a save sets, since adding is expected to raise `modified`.
constexpr int64_t base = 1'750'000'000'000;

class TaskTools : public tesmora::testing::StoreTest
{
protected:
    std::vector<std::string> texts(const Json& list)
    {
        std::vector<std::string> out;
        for (const auto& item : list)
            out.push_back(item["texte"].get<std::string>());
        return out;
    }
    // `more` is pasted in right after the id, so it is either empty or starts with a comma:
    // `,"ligne":0` gives {"note_id":"...","ligne":0}. An error is returned unquoted, other results
    // as compact JSON.
    std::string tick(const std::string& id, const std::string& more)
    {
        auto result = call("cocher_tache", R"({"note_id":")" + id + "\"" + more + "}");
        return result.is_string() ? result.get<std::string>() : tesmora::mcp::compact_json(result);
    }
};

TEST_F(TaskTools, ListsOpenTasksOfLiveNotesNewestFirst)
{
    // Lines count from 0: a is on 0, b on 1, c on 3. Indentation, the `*` bullet and a capital X
    // are accepted.
    auto older = add_note("Vieille", "- [ ] a\n- [x] b\ntexte\n  * [X] c", "", base + 1);
    auto newer = add_note("", "Courses #maison\r\n+ [ ]  pain  ", "", base + 2);
    auto trashed = add_note("Jetée", "- [ ] jamais", "", base + 3);
    ASSERT_TRUE(store().trash_note(trashed.id));
    add_note("Crochets", "un [ ] qui n'est pas une tâche, ni [x]", "", base + 4);

    auto open = call("lister_taches");
    EXPECT_EQ(tesmora::mcp::compact_json(open[0]),
              R"({"note_id":")" + newer.id +
                  R"(","note":"Courses #maison","ligne":1,"texte":"pain","faite":false})");
    EXPECT_EQ(texts(open), (std::vector<std::string>{"pain", "a"}));
    EXPECT_EQ(texts(call("lister_taches", R"({"inclure_faites":true})")),
              (std::vector<std::string>{"pain", "a", "b", "c"}));
    EXPECT_EQ(call("lister_taches", R"({"inclure_faites":true})")[3]["ligne"], 3);
    EXPECT_EQ(texts(call("lister_taches", R"({"inclure_faites":"true"})")),
              (std::vector<std::string>{"pain", "a"}));
}

TEST_F(TaskTools, HashtagFilterLooksAtTheBodyOnly)
{
    add_note("#maison", "- [ ] titre seulement", "", base + 1);
    add_note("", "- [ ] corps #Maison", "", base + 2);
    EXPECT_EQ(texts(call("lister_taches", R"({"hashtag":"#MAISON"})")),
              std::vector<std::string>{"corps #Maison"});
    // Nothing is left once the # signs are gone, and that matches no task instead of lifting the
    // filter.
    EXPECT_EQ(call("lister_taches", R"({"hashtag":"###"})"), Json::array());
}

TEST_F(TaskTools, TickingChecksOneLineAndSaves)
{
    const std::string body = "- [ ] un\r\nrien\n- [x] deux";
    auto note = add_note("T", body, "", base);

    EXPECT_EQ(tick(note.id, R"(,"ligne":0)"), R"({"ok":true})");
    EXPECT_EQ(stored(note.id).body, "- [x] un\r\nrien\n- [x] deux");
    EXPECT_EQ(tick(note.id, R"(,"ligne":2,"faite":false)"), R"({"ok":true})");
    EXPECT_EQ(stored(note.id).body, "- [x] un\r\nrien\n- [ ] deux");
    // faite other than a boolean means done.
    EXPECT_EQ(tick(note.id, R"(,"ligne":2,"faite":"non")"), R"({"ok":true})");
    EXPECT_EQ(stored(note.id).body, "- [x] un\r\nrien\n- [x] deux");

    // Already in the wanted state: the body stays, the note is still saved.
    const int64_t before = stored(note.id).modified;
    EXPECT_EQ(tick(note.id, R"(,"ligne":0,"faite":true)"), R"({"ok":true})");
    EXPECT_EQ(stored(note.id).body, "- [x] un\r\nrien\n- [x] deux");
    // The comparison is strict: a save right after another has to carry a later time, not an equal
    // one.
    EXPECT_GT(stored(note.id).modified, before);
}

TEST_F(TaskTools, TickingANonTaskFailsAndWritesNothing)
{
    auto note = add_note("T", "- [ ] un\nrien", "", base);
    const std::pair<const char*, const char*> cases[] = {
        {"", "pas de tâche à la ligne 18446744073709551615"},
        {R"(,"ligne":1)", "pas de tâche à la ligne 1"},
        {R"(,"ligne":9)", "pas de tâche à la ligne 9"},
        {R"(,"ligne":-1)", "pas de tâche à la ligne 18446744073709551615"},
        {R"(,"ligne":0.0)", "pas de tâche à la ligne 18446744073709551615"},
        {R"(,"ligne":"0")", "pas de tâche à la ligne 18446744073709551615"},
    };
    for (const auto& [more, message] : cases)
        EXPECT_EQ(tick(note.id, more), std::string("!") + message) << more;
    // Even a tick that changes nothing moves the time, so an unchanged one proves there was no
    // save.
    EXPECT_EQ(stored(note.id).modified, base);
    // The note is looked up before the line.
    EXPECT_EQ(tick("absente", ""), "!note introuvable : absente");
    ASSERT_TRUE(store().trash_note(note.id));
    EXPECT_EQ(tick(note.id, R"(,"ligne":0)"), "!note introuvable : " + note.id);
}

TEST_F(TaskTools, AddingGoesToTheTasksNoteCreatedOnce)
{
    // Neither title is an exact match, one lacking the accent and the other the capital, so the
    // tool has to create a third note.
    add_note("Taches", "", "", base);
    add_note("tâches", "", "", base + 1);
    auto first = call("ajouter_tache", R"({"texte":"  acheter du pain \n"})");
    ASSERT_TRUE(first.is_object()) << first;
    EXPECT_EQ(first.begin().key(), "note_id");
    EXPECT_EQ(first["ok"], true);
    const std::string id = first["note_id"].get<std::string>();
    auto note = stored(id);
    EXPECT_EQ(note.title, "Tâches");
    EXPECT_EQ(note.body, "- [ ] acheter du pain");
    EXPECT_EQ(note.folder, "");

    EXPECT_EQ(call("ajouter_tache", R"({"texte":"lait","note_id":42})")["note_id"], id);
    EXPECT_EQ(call("ajouter_tache")["note_id"], id);
    EXPECT_EQ(stored(id).body, "- [ ] acheter du pain\n- [ ] lait\n- [ ] ");
    EXPECT_EQ(store().live_notes()->size(), 3u);
}

TEST_F(TaskTools, AddingPicksTheNewestTasksNoteAndNeverABlankLine)
{
    add_note("Tâches", "vieux", "", base + 1);
    auto newest = add_note("Tâches", "neuf\n", "", base + 2);
    add_note(" Tâches", "", "", base + 3);
    auto trashed = add_note("Tâches", "jetée", "", base + 4);
    ASSERT_TRUE(store().trash_note(trashed.id));
    // The newer " Tâches" has a leading space and the newest is in the trash, so neither is
    // picked.
    EXPECT_EQ(call("ajouter_tache", R"({"texte":"x"})")["note_id"], newest.id);
    // The body already ends in a newline, so no second one is put before the task.
    EXPECT_EQ(stored(newest.id).body, "neuf\n- [ ] x");
    EXPECT_GT(stored(newest.id).modified, base + 2);
}

TEST_F(TaskTools, AddingToAGivenNoteNeverFallsBack)
{
    auto note = add_note("Ailleurs", "texte", "", base);
    EXPECT_EQ(call("ajouter_tache", R"({"texte":"x","note_id":")" + note.id + "\"}")["note_id"], note.id);
    EXPECT_EQ(stored(note.id).body, "texte\n- [ ] x");
    ASSERT_TRUE(store().trash_note(note.id));
    EXPECT_EQ(call("ajouter_tache", R"({"texte":"x","note_id":")" + note.id + "\"}"),
              "!note introuvable : " + note.id);
    EXPECT_EQ(call("ajouter_tache", R"({"texte":"x","note_id":""})"), "!note introuvable : ");
    // The failed calls did not create a tasks note either.
    EXPECT_EQ(store().live_notes()->size(), 0u);
}

} // namespace
