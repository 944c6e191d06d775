/*
 * Checks the tools that count hashtags, folders, words and tasks, first on an empty store, then on
 * one filled through add_note. The replies are compared as compact JSON, so the order of entries
 * and members is checked too.
 */
#include "store_fixture.h"

using tesmora::mcp::compact_json;

namespace {

class CountTools : public tesmora::testing::StoreTest
{
};

TEST_F(CountTools, AnEmptyStoreCountsNothing)
{
    EXPECT_EQ(compact_json(call("lister_hashtags")), "[]");
    EXPECT_EQ(compact_json(call("lister_dossiers")), "[]");
    EXPECT_EQ(compact_json(call("statistiques")), R"({"notes":0,"mots":0,"taches_faites":0,"taches":0})");
}

TEST_F(CountTools, CountsOverLiveNotesOnly)
{
    // Two spellings in one note count once: "alpha" gets 2 from this note and the third, "zeta" 2
    // from this title and the second note.
    add_note("#Zeta titre", "#alpha #Alpha", "Travail");
    add_note("Deux mots", "#zeta\n- [x] fait\n- [ ] à faire", "Travail/Projets");
    add_note("", "#alpha", "");
    add_note("", "", "travail");
    add_note("", "", "Zoo");
    auto trashed = add_note("#beta", "- [x] jetée #beta", "Poubelle");
    ASSERT_TRUE(store().trash_note(trashed.id));

    EXPECT_EQ(compact_json(call("lister_hashtags")),
              R"([{"hashtag":"alpha","notes":2},{"hashtag":"zeta","notes":2}])");
    // Folders differ by case and upper case sorts first, so "travail" follows "Zoo".
    EXPECT_EQ(
        compact_json(call("lister_dossiers")),
        R"([{"dossier":"","notes":1},{"dossier":"Travail","notes":1},{"dossier":"Travail/Projets","notes":1},)"
        R"({"dossier":"Zoo","notes":1},{"dossier":"travail","notes":1}])");
    // Words: 2 + 2 for the first note; 2 + 4 for the second (neither "-" nor a box, "[x]" or "[ ]", is
    // one); 1 for the third.
    EXPECT_EQ(compact_json(call("statistiques")), R"({"notes":5,"mots":11,"taches_faites":1,"taches":2})");
}

} // namespace
