/*
 * Calls the note tools by name on a test store, with their arguments as JSON text, and compares
 * the whole reply or chosen fields. A refusal comes back from call as a string that starts with
 * "!". Most tests first write notes with chosen modification times, as listings and searches give
 * the newest first, then call a tool, and where the tool changes something read the stored record
 * back.
 */
#include "mcp/note_summary.h"
#include "mcp/timestamp.h"
#include "secrets/detect.h"
#include "secrets/digest.h"

#include "store_fixture.h"

#include <algorithm>

using tesmora::mcp::Json;
using tesmora::mcp::timestamp_text;
namespace records = tesmora::records;
namespace store = tesmora::store;

namespace {

// Ends in 000, so base is written without milliseconds and base + 1 with ".001".
constexpr int64_t base = 1'750'000'000'000; // a whole second
// Eight bullets spelled out, so these tests expect this very text and not whatever a shared
// constant holds.
const std::string mask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

class NoteTools : public tesmora::testing::StoreTest
{
protected:
    // Keeps the order of the list, so comparing the result checks the sorting as well.
    std::vector<std::string> titles(const Json& list)
    {
        std::vector<std::string> out;
        for (const auto& item : list)
            out.push_back(item["titre"].get<std::string>());
        return out;
    }

    // A note whose password `value` is confirmed by the user (its digest in `secrets.yes`).
    records::Note add_confirmed(const std::string& title, const std::string& body, const std::string& value,
                                int64_t modified)
    {
        // Masking needs the detector to find the value as a password. Checking it here makes a
        // change in detection show up as such and not as a puzzling masking failure.
        auto hits = tesmora::secrets::detect_secrets(body);
        EXPECT_TRUE(std::any_of(hits.begin(), hits.end(),
                                [&](const auto& h) {
                                    return h.value == value &&
                                           h.kind == tesmora::secrets::SecretKind::Password;
                                }))
            << "no password hit for " << value;
        auto note = records::Note::create(title, body, "");
        note.created = note.modified = modified;
        // The user's answer is stored as a digest of the password, and has to be in the record
        // before put_note writes it.
        note.secrets.yes.push_back(tesmora::secrets::short_digest(value));
        EXPECT_TRUE(store().put_note(note));
        return note;
    }
};

// Negative values round down to the second before: -1 is 23:59:59.999 of the last day of 1969. The
// first millisecond of year 0 and the last of year 9999 still give text; one millisecond beyond
// either gives an empty string, as do the extremes of the type.
TEST(Timestamp, WritesUtcWithMillisecondsOnlyWhenThereAreAny)
{
    const std::pair<int64_t, const char*> cases[] = {
        {0, "1970-01-01T00:00:00+00:00"},
        {1, "1970-01-01T00:00:00.001+00:00"},
        {base, "2025-06-15T15:06:40+00:00"},
        {base + 1, "2025-06-15T15:06:40.001+00:00"},
        {base + 999, "2025-06-15T15:06:40.999+00:00"},
        {-1, "1969-12-31T23:59:59.999+00:00"},
        {-1000, "1969-12-31T23:59:59+00:00"},
        {951782400000, "2000-02-29T00:00:00+00:00"},
        {-62167219200000, "0000-01-01T00:00:00+00:00"},
        {253402300799999, "9999-12-31T23:59:59.999+00:00"},
        {253402300800000, ""},
        {-62167219200001, ""},
        {INT64_MAX, ""},
        {INT64_MIN, ""},
    };
    for (const auto& [millis, text] : cases)
        EXPECT_EQ(timestamp_text(millis), text) << millis;
}

// With no title, the first line of the body serves, without its heading mark. "#Maison" and
// "#maison" count as one hashtag in lower case, and the "#" followed by a space is none.
TEST_F(NoteTools, SummaryHoldsTheEightKeysInOrder)
{
    // The note is changed and put again under the same id, which replaces it: the list below still
    // has one entry.
    auto note = add_note("", "  # Courses #Maison\n\n- [ ] lait #été #maison", "Perso/Maison", base + 1);
    note.pinned = true;
    note.created = base - 1000;
    ASSERT_TRUE(store().put_note(note));
    Json list = call("lister_notes");
    ASSERT_EQ(list.size(), 1u);
    // Compared as text so that the order of the keys counts too.
    EXPECT_EQ(
        tesmora::mcp::compact_json(list[0]),
        R"({"id":")" + note.id +
            R"(","titre":"Courses #Maison","dossier":"Perso/Maison",)"
            R"("hashtags":["maison","été"],"epinglee":true,"modifiee":"2025-06-15T15:06:40.001+00:00",)"
            R"("cree":"2025-06-15T15:06:39+00:00","apercu":"# Courses #Maison - [ ] lait #été #maison"})");
}

// Runs of white space become one space and the ends are trimmed.
TEST_F(NoteTools, PreviewJoinsWordsAndKeeps160Characters)
{
    EXPECT_EQ(tesmora::mcp::note_preview(records::Note{.body = "un\n\n  deux\t"}), "un deux");
    EXPECT_EQ(tesmora::mcp::note_preview(records::Note{.body = std::string(200, 'a')}),
              std::string(160, 'a'));
    // The limit counts characters, not bytes: "é" takes two bytes in UTF-8, so the expected 160
    // characters are 320 bytes, and a cut at 160 bytes would leave only 80 of them.
    std::string accents;
    for (int i = 0; i < 200; ++i)
        accents += "é";
    std::string expected;
    for (int i = 0; i < 160; ++i)
        expected += "é";
    EXPECT_EQ(tesmora::mcp::note_preview(records::Note{.body = accents}), expected);
    EXPECT_EQ(tesmora::mcp::note_preview(records::Note{.body = " \n "}), "");
}

// A folder takes its sub-folders, split at "/", with case respected: "Travail" matches
// "Travail/2025" but neither "Travail2" nor "travail". By the same rule the empty folder also
// takes "/racine". Leading "#" signs and case are dropped from the hashtag asked for; an empty one
// matches nothing, while one of the wrong type is no filter.
TEST_F(NoteTools, ListingFiltersByFolderAndBodyHashtag)
{
    // Falling times make the unfiltered order A to F. The limit applies after the filter: two
    // notes tagged "projet" are A and C, although B is newer than C.
    add_note("A", "#Projet", "Travail", base + 6);
    add_note("B", "x", "Travail/2025", base + 5);
    add_note("C", "#projet", "Travail2", base + 4);
    add_note("D #projet", "rien", "", base + 3);
    add_note("E", "#projet", "/racine", base + 2);
    add_note("F", "#autre", "travail", base + 1);
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"{}", {"A", "B", "C", "D #projet", "E", "F"}},
        {R"({"dossier":"Travail"})", {"A", "B"}},
        {R"({"dossier":""})", {"D #projet", "E"}},
        {R"({"hashtag":"##Projet"})", {"A", "C", "E"}},
        {R"({"hashtag":"projet","dossier":"Travail"})", {"A"}},
        {R"({"hashtag":"#"})", {}},
        {R"({"hashtag":""})", {}},
        {R"({"hashtag":5})", {"A", "B", "C", "D #projet", "E", "F"}},
        {R"({"limite":0})", {}},
        {R"({"limite":2})", {"A", "B"}},
        {R"({"limite":2,"hashtag":"projet"})", {"A", "C"}},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(titles(call("lister_notes", arguments)), expected) << arguments;
    // A title's hashtag is no hashtag of the note.
    EXPECT_EQ(call("lister_notes", R"({"dossier":""})")[0]["hashtags"], Json::array());
}

TEST_F(NoteTools, ArgumentsOfTheWrongTypeTakeTheDefault)
{
    // 55 notes exceed both defaults, 50 for the listing and 30 for the search, so a default that
    // applies can be told from no limit.
    for (int i = 0; i < 55; ++i)
        add_note("n" + std::to_string(i), "corps", "", base + i);
    // Only an integer that is not negative counts as a limit; 5.0 and 1e1 are read as
    // floating-point numbers and are passed over.
    for (const char* arguments : {"{}", R"({"limite":-1})", R"({"limite":2.5})", R"({"limite":5.0})",
                                  R"({"limite":"3"})", R"({"limite":1e1})", R"({"limite":null})"}) {
        EXPECT_EQ(call("lister_notes", arguments).size(), 50u) << arguments;
    }
    // The largest unsigned 64-bit value must act as no limit, without wrapping round.
    EXPECT_EQ(call("lister_notes", R"({"limite":18446744073709551615})").size(), 55u);
    EXPECT_EQ(call("chercher_notes").size(), 30u);
    // An empty query finds every note, the newest first.
    EXPECT_EQ(call("chercher_notes", R"({"requete":""})")[0]["titre"], "n54");
    EXPECT_EQ(call("chercher_notes", R"({"requete":7})").size(), 30u);
    // Case is ignored, so "N5" finds n5 and n50 to n54, six notes, of which the limit keeps three.
    EXPECT_EQ(call("chercher_notes", R"({"requete":"N5","limite":3})").size(), 3u);
}

// Case is ignored for accented letters too: "réunion" finds "RÉUNION". The trashed note would
// match by its title and must be left out.
TEST_F(NoteTools, SearchLooksInTitlesAndBodiesOfLiveNotes)
{
    add_note("Réunion", "ordre du jour", "", base + 3);
    auto trashed = add_note("Réunion annulée", "x", "", base + 2);
    add_note("Autre", "voir la RÉUNION", "", base + 1);
    ASSERT_TRUE(store().trash_note(trashed.id));
    EXPECT_EQ(titles(call("chercher_notes", R"({"requete":"réunion"})")),
              (std::vector<std::string>{"Réunion", "Autre"}));
    EXPECT_EQ(titles(call("chercher_notes", R"({"requete":"ORDRE"})")), std::vector<std::string>{"Réunion"});
    EXPECT_EQ(call("chercher_notes", R"({"requete":"introuvable"})"), Json::array());
}

TEST_F(NoteTools, ReadingGivesTheStoredTitleAndSeesNoTrashedNote)
{
    auto note = add_note("  Titre  ", "texte #Tag", "Dossier", base);
    EXPECT_EQ(tesmora::mcp::compact_json(call("lire_note", R"({"id":")" + note.id + "\"}")),
              R"({"id":")" + note.id +
                  R"(","titre":"  Titre  ","dossier":"Dossier","corps":"texte #Tag","hashtags":["tag"],)"
                  R"("modifiee":"2025-06-15T15:06:40+00:00"})");
    // A missing id is treated as an empty one, so nothing follows the colon; the next call shows
    // that a given id is repeated untrimmed.
    EXPECT_EQ(call("lire_note"), "!note introuvable : ");
    EXPECT_EQ(call("lire_note", R"({"id":"Nope "})"), "!note introuvable : Nope ");

    EXPECT_EQ(call("supprimer_note", R"({"id":")" + note.id + "\"}"), Json({{"ok", true}}));
    // Trashing marks the record and does not remove it, so it can still be read from the store
    // while the tools no longer see it.
    EXPECT_TRUE(stored(note.id).deleted);
    EXPECT_EQ(call("lire_note", R"({"id":")" + note.id + "\"}"), "!note introuvable : " + note.id);
    EXPECT_EQ(call("modifier_note", R"({"id":")" + note.id + "\",\"titre\":\"x\"}"),
              "!note introuvable : " + note.id);
    // Trashing again, or an id that names nothing, is no error.
    const int64_t before = stored(note.id).modified;
    EXPECT_EQ(call("supprimer_note", R"({"id":")" + note.id + "\"}"), Json({{"ok", true}}));
    // Trashing a note again still moves its modification time on.
    EXPECT_GT(stored(note.id).modified, before);
    EXPECT_EQ(call("supprimer_note", R"({"id":"inconnu"})"), Json({{"ok", true}}));
    EXPECT_EQ(call("supprimer_note"), Json({{"ok", true}}));
}

TEST_F(NoteTools, ConfirmedPasswordsNeverLeaveUnlessRevealed)
{
    const std::string secret = "Xk9#mPq2vL";
    const std::string body = "mot de passe : " + secret + "\n- [ ] changer " + secret;
    // The title is left empty so that it is taken from the first line, which holds the password:
    // the title shown must be masked as well.
    auto note = add_confirmed("", body, secret, base);
    const std::string masked = "mot de passe : " + mask + "\n- [ ] changer " + mask;

    auto list = call("lister_notes");
    ASSERT_EQ(list.size(), 1u);
    const std::string listed = tesmora::mcp::compact_json(list);
    EXPECT_EQ(listed.find(secret), std::string::npos) << listed;
    EXPECT_EQ(list[0]["titre"], "mot de passe : " + mask);
    EXPECT_EQ(list[0]["apercu"], "mot de passe : " + mask + " - [ ] changer " + mask);
    EXPECT_EQ(tesmora::mcp::compact_json(call("chercher_notes", R"({"requete":"passe"})")).find(secret),
              std::string::npos);

    const std::string read = R"({"id":")" + note.id + "\"";
    EXPECT_EQ(call("lire_note", read + "}")["corps"], masked);
    // Only the JSON value true reveals; the string "true" does not.
    EXPECT_EQ(call("lire_note", read + R"(,"reveal_secrets":"true"})")["corps"], masked);
    EXPECT_EQ(call("lire_note", read + R"(,"reveal_secrets":false})")["corps"], masked);
    EXPECT_EQ(call("lire_note", read + R"(,"reveal_secrets":true})")["corps"], body);

    auto tasks = call("lister_taches");
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]["texte"], "changer " + mask);
    EXPECT_EQ(tasks[0]["note"], "mot de passe : " + mask);
    // Lines count from 0, so the task on the second line is at 1.
    EXPECT_EQ(tasks[0]["ligne"], 1);
}

// A password is masked only once its digest is in secrets.yes. A digest in secrets.no, or no
// answer at all, leaves it readable.
TEST_F(NoteTools, UnconfirmedOrDeclinedPasswordsStayInClear)
{
    const std::string body = "password: Zr7!kW2qPx";
    auto declined = records::Note::create("Déclinée", body, "");
    declined.secrets.no.push_back(tesmora::secrets::short_digest("Zr7!kW2qPx"));
    ASSERT_TRUE(store().put_note(declined));
    add_note("Jamais vue", body, "", base);
    for (const auto& item : call("lister_notes"))
        EXPECT_EQ(item["apercu"], body);
}

// Nothing is trimmed from the title or the folder, and a null body is stored as an empty one.
TEST_F(NoteTools, CreatingTakesEachArgumentAsGiven)
{
    auto created = call("creer_note", R"({"titre":" T ","corps":"c #x","dossier":"A/B "})");
    ASSERT_TRUE(created.is_object()) << created;
    EXPECT_EQ(created.begin().key(), "id");
    EXPECT_EQ(created["ok"], true);
    auto note = stored(created["id"].get<std::string>());
    EXPECT_EQ(note.title, " T ");
    EXPECT_EQ(note.body, "c #x");
    EXPECT_EQ(note.folder, "A/B ");
    EXPECT_TRUE(records::is_uuid_text(note.id));

    auto bare = stored(call("creer_note", R"({"corps":null})")["id"].get<std::string>());
    EXPECT_EQ(bare.body, "");
    EXPECT_EQ(bare.title, "");
    // A new note is modified at least one millisecond after its creation.
    EXPECT_GE(bare.modified, bare.created + 1);
    EXPECT_FALSE(bare.deleted);
    EXPECT_FALSE(bare.pinned);
}

// The added text goes on a line of its own: a line feed comes first unless the body is empty or
// already ends with one. A new body is put in place before the addition, hence "neuf\nfin". Empty
// strings do clear a field, while values of the wrong type leave it alone.
TEST_F(NoteTools, EditingReplacesOrAppendsAndAlwaysSaves)
{
    struct Case
    {
        std::string body;
        std::string arguments;
        std::string title, new_body, folder;
    };
    const Case cases[] = {
        {"ligne", R"("ajouter":"suite")", "T", "ligne\nsuite", "F"},
        {"ligne\n", R"("ajouter":"suite")", "T", "ligne\nsuite", "F"},
        {"", R"("ajouter":"suite")", "T", "suite", "F"},
        {"ligne", R"("ajouter":"")", "T", "ligne\n", "F"},
        {"ligne", R"("corps":"neuf","ajouter":"fin")", "T", "neuf\nfin", "F"},
        {"ligne", R"("titre":"","corps":"","dossier":"")", "", "", ""},
        {"ligne", R"("titre":7,"corps":null,"dossier":[],"ajouter":false)", "T", "ligne", "F"},
    };
    for (const auto& c : cases) {
        auto note = add_note("T", c.body, "F", base);
        // Each case gives only the members that follow the id, spliced into the same object.
        auto result = call("modifier_note", R"({"id":")" + note.id + "\"," + c.arguments + "}");
        EXPECT_EQ(result, Json({{"id", note.id}, {"ok", true}})) << c.arguments;
        auto after = stored(note.id);
        EXPECT_EQ(after.title, c.title) << c.arguments;
        EXPECT_EQ(after.body, c.new_body) << c.arguments;
        EXPECT_EQ(after.folder, c.folder) << c.arguments;
        // Holds for the last case too, where no argument is usable and the text stays the same.
        EXPECT_GT(after.modified, base) << c.arguments;
    }
    EXPECT_EQ(call("modifier_note", R"({"titre":"x"})"), "!note introuvable : ");
}

// Names must match exactly, case and spaces included, and the error repeats them as they were
// given.
TEST_F(NoteTools, UnknownToolsAreNamedInTheError)
{
    EXPECT_EQ(call("Lister_notes"), "!outil inconnu : Lister_notes");
    EXPECT_EQ(call(" lister_notes"), "!outil inconnu :  lister_notes");
    EXPECT_EQ(call(""), "!outil inconnu : ");
}

} // namespace
