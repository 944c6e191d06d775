// The sizes the tools take: arguments that name or select something are short, a note is at most
// the size every way in agrees on, and both are refused with a clear error before anything runs.
#include "mcp/tool_args.h"
#include "records/note_limits.h"

#include "store_fixture.h"

using tesmora::mcp::Json;

namespace {

class ArgumentBounds : public tesmora::testing::StoreTest
{
};

TEST_F(ArgumentBounds, ShortArgumentsBeyondTheirBoundAreRefusedBeforeTheToolRuns)
{
    const auto note = add_note("T", "#tag corps", "F");
    const std::string longest(tesmora::mcp::max_short_argument_bytes, 'a');
    const std::string too_long = longest + "a";
    struct Case
    {
        const char* tool;
        const char* argument;
    };
    const Case cases[] = {
        {"chercher_notes", "requete"}, {"lister_notes", "hashtag"}, {"lister_notes", "dossier"},
        {"lire_note", "id"},           {"modifier_note", "id"},     {"creer_note", "dossier"},
        {"supprimer_note", "id"},      {"cocher_tache", "note_id"}, {"ajouter_tache", "note_id"},
        {"lister_taches", "hashtag"},
    };
    for (const Case& c : cases) {
        Json arguments = Json::object();
        arguments[c.argument] = too_long;
        EXPECT_EQ(call(c.tool, arguments.dump()),
                  std::string("!argument trop long : ") + c.argument + " (4097 octets, au plus 4096)")
            << c.tool;
        // At the bound the tool runs as usual.
        arguments[c.argument] = longest;
        const Json result = call(c.tool, arguments.dump());
        EXPECT_FALSE(result.is_string() && result.get<std::string>().starts_with("!argument")) << c.tool;
    }
    // Nothing ran for the refused calls: the note is as it was and no other was made.
    EXPECT_EQ(stored(note.id), note);
    auto notes = store().live_notes();
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->size(), 2u); // the note, and the one creer_note made at the bound
}

TEST_F(ArgumentBounds, ANoteLargerThanANoteMayBeIsRefusedWithTheSharedMessage)
{
    using tesmora::records::max_note_bytes;
    const auto note = add_note("", "ligne");
    const std::string full(max_note_bytes, 'n');
    const std::string over = tesmora::records::note_too_large_message(max_note_bytes + 1);
    ASSERT_TRUE(over.starts_with("note trop grande"));

    // Title and body count together.
    EXPECT_EQ(call("creer_note", Json{{"titre", "T"}, {"corps", full}}.dump()), "!" + over);
    EXPECT_EQ(call("modifier_note", Json{{"id", note.id}, {"corps", full + "x"}}.dump()), "!" + over);
    EXPECT_EQ(call("modifier_note", Json{{"id", note.id}, {"corps", full}, {"titre", "T"}}.dump()),
              "!" + over);
    EXPECT_EQ(stored(note.id), note);

    // A note of exactly the size is taken; one byte more by appending is not.
    EXPECT_EQ(call("modifier_note", Json{{"id", note.id}, {"corps", full.substr(1)}, {"titre", "T"}}.dump()),
              Json({{"id", note.id}, {"ok", true}}));
    EXPECT_EQ(stored(note.id).body.size(), max_note_bytes - 1);
    EXPECT_EQ(call("modifier_note", Json{{"id", note.id}, {"ajouter", ""}}.dump()), "!" + over);
    EXPECT_EQ(call("ajouter_tache", Json{{"note_id", note.id}, {"texte", "x"}}.dump()),
              "!" + tesmora::records::note_too_large_message(max_note_bytes + 8));
    EXPECT_EQ(stored(note.id).body.size(), max_note_bytes - 1);
}

} // namespace
