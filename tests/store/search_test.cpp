// The search index narrows searches to candidates; these tests hold the results to what reading
// every note and lower-casing it finds.
#include "../support/temp_dir.h"
#include "analysis/unicode.h"
#include "sql_probe.h"
#include "store/search_index.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using tesmora::records::Note;
using tesmora::store::LiveNoteQuery;
using tesmora::store::Store;
using tesmora::testing::sql_exec;
using tesmora::testing::TempDir;
namespace analysis = tesmora::analysis;

std::string utf8(char32_t c)
{
    std::string out;
    tesmora::analysis::append_utf8(out, c);
    return out;
}

std::vector<std::string> ids(const std::vector<Note>& notes)
{
    std::vector<std::string> out;
    for (const auto& n : notes)
        out.push_back(n.id);
    return out;
}

class SearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = Store::open(tmp.path());
        ASSERT_TRUE(opened.has_value()) << opened.error().full();
        store.emplace(std::move(*opened));
    }

    Note add(std::string title, std::string body, int64_t modified, std::string folder = "")
    {
        Note note = Note::create(std::move(title), std::move(body), std::move(folder));
        note.modified = modified;
        EXPECT_TRUE(store->put_note(note).has_value());
        return note;
    }

    // What the search rule finds by reading every live note.
    std::vector<std::string> read_every_note(const std::string& query)
    {
        const std::string needle = analysis::to_lower(query);
        std::vector<std::string> out;
        const std::vector<Note> notes = store->live_notes().value();
        for (const auto& note : notes) {
            if (analysis::to_lower(note.title).find(needle) != std::string::npos ||
                analysis::to_lower(note.body).find(needle) != std::string::npos)
                out.push_back(note.id);
        }
        return out;
    }

    TempDir tmp;
    std::optional<Store> store;
};

TEST_F(SearchTest, FindsWhatReadingEveryNoteFinds)
{
    add("Réunion de l'équipe", "Ordre du jour\n- [ ] budget", 1000);
    add("Été", "À la PLAGE avec \"Paul\"", 1001);
    add("", "ΣΟΦΟΣ σοφός\nMot \u0130stanbul, \u212aelvin", 1002);
    add("Courses", "lait, pain, œufs — 12,50 €", 1003);
    add("Notes AND NOT", "a*b -c :d ^e NEAR(f g) {title} \"quoted\"", 1004);
    add("Même heure", "deux notes au même instant", 1005);
    add("Même heure bis", "deux notes au même instant", 1005);
    Note gone = add("Poubelle", "réunion jetée", 1006);
    ASSERT_TRUE(store->trash_note(gone.id));
    add("日本語のノート", "東京で会議", 1007);

    const std::vector<std::string> queries = {
        "",        "r",     "ré",    "réu",       "RÉUNION",  "union de l",  "plage",  "\"paul\"",
        "σοφ",     "σοφός", "ΣΟΦΟΣ", "ός",        "istanbul", "i\u0307stan", "kelvin", "œufs",
        "12,50 €", "a*b",   "-c :d", "near(f g)", "and not",  "{title}",     "même",   "au même instant",
        "jetée",   "東京",  "会議",  "のノート",  "zzz",      "\"",          "\"\"\"", " ",
    };
    for (const auto& query : queries) {
        EXPECT_EQ(ids(store->search_notes(query).value()), read_every_note(query)) << query;
    }
    // The limit keeps the first notes of the list.
    auto first = store->search_notes("même", 1).value();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().id, read_every_note("même").front());
}

TEST_F(SearchTest, EveryCharacterTheIndexLooksForIsFoundWhateverItWasWritten)
{
    // Each character whose small form the index looks for, written between other letters; the
    // search for the small form of the whole text must find it.
    std::vector<std::pair<std::string, std::string>> written; // (id, lower-cased text)
    ASSERT_TRUE(sql_exec(*store, "BEGIN"));
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string text = "qx" + utf8(c) + "wz";
        const std::string needle = analysis::to_lower(text);
        if (!tesmora::store::search_match_expression(needle)) continue;
        Note note = Note::create("", text, "");
        ASSERT_TRUE(store->put_note(note));
        written.emplace_back(note.id, needle);
    }
    ASSERT_TRUE(sql_exec(*store, "COMMIT"));
    ASSERT_GT(written.size(), 300u);
    for (const auto& [id, needle] : written) {
        auto candidates = store->search_candidates(needle).value();
        ASSERT_TRUE(candidates.has_value()) << needle;
        EXPECT_NE(std::find(candidates->begin(), candidates->end(), id), candidates->end()) << needle;
    }
}

TEST_F(SearchTest, TextsTooShortOrUnknownToTheIndexAreSearchedByReading)
{
    EXPECT_FALSE(tesmora::store::search_match_expression("ré"));
    EXPECT_FALSE(tesmora::store::search_match_expression("σοφός"));
    EXPECT_FALSE(tesmora::store::search_match_expression("東京で"));
    // Every trigram of each run, once.
    EXPECT_EQ(tesmora::store::search_match_expression("la plage"),
              "\"la \" AND \"a p\" AND \" pl\" AND \"pla\" AND \"lag\" AND \"age\"");
    EXPECT_EQ(tesmora::store::search_match_expression("abc σ def"),
              "\"abc\" AND \"bc \" AND \" de\" AND \"def\"");
    EXPECT_EQ(tesmora::store::search_match_expression("aaaaaa"), "\"aaa\"");
    EXPECT_EQ(tesmora::store::search_match_expression("say \"ho\""),
              "\"say\" AND \"ay \" AND \"y \"\"\" AND \" \"\"h\" AND \"\"\"ho\" AND \"ho\"\"\"");
    // An "i" may have been written "İ", which the index keeps apart: either is looked for.
    EXPECT_EQ(tesmora::store::search_match_expression("abi"), "(\"abi\" OR \"ab\u0130\")");
    EXPECT_EQ(tesmora::store::search_match_expression("ini"),
              "(\"ini\" OR \"\u0130ni\" OR \"in\u0130\" OR \"\u0130n\u0130\")");
    EXPECT_EQ(tesmora::store::search_match_expression("iiiii"),
              tesmora::store::search_match_expression("iii"));
}

TEST_F(SearchTest, ADottedCapitalIIsFoundByItsSmallForm)
{
    // Lower-cased, "KADİ" reads "kadi" and a combining dot.
    Note dotted = add("KAD\u0130", "DEN\u0130Z \u0130stanbul", 1000);
    add("kadi", "deniz istanbul", 1001);
    for (const std::string query : {"kadi", "deni", "z i", "istanbul", "kadin"}) {
        EXPECT_EQ(ids(store->search_notes(query).value()), read_every_note(query)) << query;
    }
    EXPECT_EQ(read_every_note("z i").size(), 2u);
    EXPECT_EQ(ids(store->search_notes("kadi").value()).back(), dotted.id);
}

TEST_F(SearchTest, TheIndexFollowsWritesOfAnyConnection)
{
    Note note = add("Titre", "ancien texte", 1000);
    EXPECT_EQ(ids(store->search_notes("ancien").value()), std::vector<std::string>{note.id});
    // Another connection, without the store's code, rewrites the body.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((tmp.path() / "tesmora.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           ("UPDATE notes SET body='nouveau texte' WHERE id='" + note.id + "'").c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(store->search_notes("ancien").value().empty());
    EXPECT_EQ(ids(store->search_notes("nouveau").value()), std::vector<std::string>{note.id});
    ASSERT_TRUE(store->purge_note(note.id));
    EXPECT_TRUE(store->search_notes("texte").value().empty());
}

// What an older version left: no index at all, or the index that also kept where each trigram lies,
// in which column, and each note's sizes, fed by the same triggers.
constexpr const char* index_dropped = "DROP TRIGGER notes_search_insert; DROP TRIGGER notes_search_delete; "
                                      "DROP TRIGGER notes_search_update; DROP TABLE notes_search;";
constexpr const char* older_index = R"(
CREATE VIRTUAL TABLE notes_search USING fts5(title, body, content='notes', content_rowid='rowid', tokenize='trigram');
CREATE TRIGGER notes_search_insert AFTER INSERT ON notes BEGIN
  INSERT INTO notes_search(rowid, title, body) VALUES (new.rowid, new.title, new.body);
END;
CREATE TRIGGER notes_search_delete AFTER DELETE ON notes BEGIN
  INSERT INTO notes_search(notes_search, rowid, title, body) VALUES ('delete', old.rowid, old.title, old.body);
END;
CREATE TRIGGER notes_search_update AFTER UPDATE OF title, body ON notes
WHEN old.title IS NOT new.title OR old.body IS NOT new.body BEGIN
  INSERT INTO notes_search(notes_search, rowid, title, body) VALUES ('delete', old.rowid, old.title, old.body);
  INSERT INTO notes_search(rowid, title, body) VALUES (new.rowid, new.title, new.body);
END;
INSERT INTO notes_search(notes_search) VALUES ('rebuild');
)";

// The current index as a version left it that kept the index's own setting of what it holds back.
constexpr const char* untuned_index = "DELETE FROM notes_search_config WHERE k='hashsize'";

// A store opened for reading only searches with what it finds; the first open with write access
// makes the current index, with its settings, and the next opens leave it as it is.
TEST_F(SearchTest, AStoreWithoutTheIndexOrWithAnOlderOneGetsTheCurrentOneWhenOpened)
{
    Note first = add("Premier", "réunion du lundi", 1000);
    Note second = add("Second", "rien", 1001);
    const std::string objects = "SELECT name||':'||coalesce(sql,'') FROM sqlite_schema ORDER BY name";
    const std::vector<std::string> current = tesmora::testing::sql_column(*store, objects);
    const std::string settings = "SELECT k||'='||v FROM notes_search_config ORDER BY k";
    const std::vector<std::string> current_settings = tesmora::testing::sql_column(*store, settings);
    for (const std::string& older :
         {std::string(index_dropped), std::string(index_dropped) + older_index, std::string(untuned_index)}) {
        ASSERT_TRUE(sql_exec(*store, older)) << older;
        store.reset();
        {
            Store reader = Store::open_read_only(tmp.path()).value();
            EXPECT_EQ(ids(reader.search_notes("réunion").value()), std::vector<std::string>{first.id});
        }
        store.emplace(Store::open(tmp.path()).value());
        EXPECT_EQ(tesmora::testing::sql_column(*store, objects), current) << older;
        EXPECT_EQ(tesmora::testing::sql_column(*store, settings), current_settings) << older;
        EXPECT_EQ(ids(store->search_notes("réunion").value()), std::vector<std::string>{first.id});
        auto candidates = store->search_candidates("rien").value();
        ASSERT_TRUE(candidates.has_value());
        EXPECT_EQ(*candidates, std::vector<std::string>{second.id});

        const auto version = tesmora::testing::sql_value(*store, "PRAGMA schema_version");
        store.reset();
        store.emplace(Store::open(tmp.path()).value());
        EXPECT_EQ(tesmora::testing::sql_value(*store, "PRAGMA schema_version"), version);
    }
}

TEST_F(SearchTest, TheCandidatesOfATextManyNotesHoldAreGivenUpOnPastTheBound)
{
    std::vector<std::string> live;
    std::string rare;
    for (int i = 0; i < 20; ++i) {
        Note note = add("n" + std::to_string(i), i == 7 ? "commun et rare" : "commun", 1000 + i);
        if (i == 7) rare = note.id;
        if (i % 10 == 3)
            ASSERT_TRUE(store->trash_note(note.id)); // still in the index, never a candidate
        else
            live.push_back(note.id);
    }
    std::sort(live.begin(), live.end());
    auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    struct Case
    {
        std::string text;
        std::size_t at_most;
        std::optional<std::vector<std::string>> expected;
    };
    const std::vector<Case> cases = {
        {"commun", 20, live},
        {"commun", 1000, live},
        // The trashed notes count toward the bound: past it the caller reads every note.
        {"commun", 19, std::nullopt},
        {"commun", 0, std::nullopt},
        {"rare", 1, std::vector<std::string>{rare}},
        {"commun et rare", 1, std::vector<std::string>{rare}},
        {"absent", 0, std::vector<std::string>{}},
        // Too short for the index, whatever the bound.
        {"co", 1000, std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = store->search_candidates(c.text, c.at_most).value();
        if (got) got = sorted(*got);
        EXPECT_EQ(got, c.expected) << c.text << " " << c.at_most;
    }
}

TEST_F(SearchTest, ManyCandidatesAreTakenInListOrderUpToTheLimit)
{
    ASSERT_TRUE(sql_exec(*store, "BEGIN"));
    std::vector<std::string> expected;
    for (int i = 0; i < 13000; ++i) {
        Note note = Note::create(
            "n", i % 3 == 0 ? (i % 1000 == 0 ? "mot commun et rare" : "mot commun ici") : "autre",
            i % 2 ? "a" : "a/b");
        note.modified = 1000 + i / 2; // pairs of equal times: the newer row first
        ASSERT_TRUE(store->put_note(note));
    }
    ASSERT_TRUE(sql_exec(*store, "COMMIT"));
    // Few candidates (sorted), some thousands (met in list order), most notes (read in list order).
    for (const std::string text : {"rare", "commun", "autre"}) {
        const auto all = read_every_note(text);
        EXPECT_EQ(ids(store->search_notes(text).value()), all) << text;
        EXPECT_EQ(
            ids(store->search_notes(text, 7).value()),
            std::vector<std::string>(all.begin(), all.begin() + std::min<std::ptrdiff_t>(7, std::ssize(all))))
            << text;
    }
    const auto all = read_every_note("commun");

    LiveNoteQuery query;
    query.folder = "a";
    query.body_text = "commun";
    query.keep = [](std::string_view, std::string_view body) {
        return body.find("commun") != std::string_view::npos;
    };
    query.limit = 3;
    EXPECT_EQ(ids(store->find_live_notes(query).value()),
              std::vector<std::string>(all.begin(), all.begin() + 3));
    query.folder = "a/b";
    const std::vector<Note> below = store->find_live_notes(query).value();
    for (const auto& note : below)
        EXPECT_EQ(note.folder, "a/b");
}

// A text most notes hold: under a small limit the index is given up on part way and the notes are
// read in list order; under a large one it is asked to its end and its candidates are met in list
// order. The list order is unrelated to the rows, so that a row the index has not given yet may
// come first.
TEST_F(SearchTest, ATextMostNotesHoldIsFoundInListOrderUnderAnyLimit)
{
    constexpr int count = 12000;
    ASSERT_TRUE(sql_exec(*store, "BEGIN"));
    for (int i = 0; i < count; ++i) {
        Note note = Note::create("n", i % 4 != 0 ? "le mot commun" : "autre chose", "");
        note.modified = 1000 + (static_cast<int64_t>(i) * 7919) % count;
        ASSERT_TRUE(store->put_note(note));
    }
    ASSERT_TRUE(sql_exec(*store, "COMMIT"));
    const auto all = read_every_note("commun");
    ASSERT_GT(all.size(), 8192u);
    for (const std::size_t limit : {std::size_t{1}, std::size_t{10}, std::size_t{100}, std::size_t{5000}}) {
        const std::vector<std::string> expected(all.begin(),
                                                all.begin() + static_cast<std::ptrdiff_t>(limit));
        EXPECT_EQ(ids(store->search_notes("commun", limit).value()), expected) << limit;
    }
    EXPECT_EQ(ids(store->search_notes("commun").value()), all);
}

// The newest notes are read first to tell a text most notes hold from one the index narrows:
// whether they hold it or not, and whatever the limit, what is found is what reading every note
// finds, and a note whose confirmed password alone holds the text is not found.
TEST_F(SearchTest, TheNewestNotesDecideHowATextIsSoughtNeverWhatIsFound)
{
    const Store::MaskTexts mask = [](std::string_view text, const std::vector<std::string>& confirmed) {
        std::string out(text);
        for (const std::string& secret : confirmed) {
            for (std::size_t at; (at = out.find(secret)) != std::string::npos;)
                out.replace(at, secret.size(), "********");
        }
        return out;
    };
    for (const bool newest_hold_it : {true, false}) {
        SCOPED_TRACE(newest_hold_it);
        ASSERT_TRUE(sql_exec(*store, "DELETE FROM notes"));
        ASSERT_TRUE(sql_exec(*store, "BEGIN"));
        std::vector<std::string> hidden;
        for (int i = 0; i < 400; ++i) {
            const bool newest = i >= 300;
            const bool holds = newest == newest_hold_it ? i % 5 != 0 : i % 7 == 0;
            Note note = Note::create("n", holds ? "le mot commun" : "autre chose", "");
            if (i % 50 == 1) {
                // Held only by its password: the masked body does not hold it.
                note.body = "code commun42";
                note.secrets.yes = {"commun42"};
                hidden.push_back(note.id);
            }
            note.modified = 1000 + i;
            ASSERT_TRUE(store->put_note(note));
        }
        ASSERT_TRUE(sql_exec(*store, "COMMIT"));
        std::vector<std::string> all = read_every_note("commun");
        std::erase_if(all, [&](const std::string& id) { return std::ranges::count(hidden, id) > 0; });
        for (const std::size_t limit :
             {std::size_t{1}, std::size_t{30}, std::size_t{64}, std::size_t{1000}}) {
            const std::vector<std::string> expected(
                all.begin(),
                all.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(limit), std::ssize(all)));
            EXPECT_EQ(ids(store->search_notes("commun", limit, mask).value()), expected) << limit;
        }
    }
}

TEST_F(SearchTest, ListedNotesCarryTheirRowRevisionAndPoints)
{
    Note a = add("A", "un", 1000);
    Note b = add("B", "deux", 1000);
    Note c = add("C", "trois", 2000);
    ASSERT_TRUE(store->save_ai_points(a.id, "f", {{"appeler", "2026-03-15", "a_faire"}}));
    ASSERT_TRUE(store->trash_note(c.id));
    auto all = store->listed_notes(-1).value();
    ASSERT_EQ(all.size(), 3u);
    // Newest modified first (the trashed note was just touched), the newer row first among equals.
    EXPECT_EQ(all[0].note.id, c.id);
    EXPECT_TRUE(all[0].note.deleted);
    EXPECT_EQ(all[1].note.id, b.id);
    EXPECT_EQ(all[2].note.id, a.id);
    EXPECT_GT(all[2].rowid, 0);
    EXPECT_LT(all[2].rowid, all[1].rowid);
    ASSERT_TRUE(all[2].points.has_value());
    EXPECT_EQ(all[2].points->front().texte, "appeler");
    EXPECT_FALSE(all[1].points.has_value());

    const int64_t seen = store->highest_note_rev().value();
    EXPECT_TRUE(store->listed_notes(seen).value().empty());
    ASSERT_TRUE(store->purge_note(c.id));
    auto since = store->listed_notes(seen).value();
    ASSERT_EQ(since.size(), 1u);
    EXPECT_TRUE(since.front().note.purged);
    EXPECT_GT(since.front().rev, seen);
}

// The window asks which of the notes it lists hold a text: by the row it knows, by the id when the
// row now holds another note, and never for a note trashed or gone since.
TEST_F(SearchTest, NotesHoldingAnswersForTheNotesNamedByRowOrId)
{
    Note a = add("Plan", "buy Paint", 1000);
    Note b = add("Other", "nothing", 1001);
    Note c = add("Paint", "", 1002);
    Note d = add("Gone", "paint", 1003);
    Note e = add("Trashed", "paint", 1004);
    ASSERT_TRUE(store->trash_note(e.id));
    const auto rowid = [&](const Note& n) {
        return std::stoll(
            tesmora::testing::sql_value(*store, "SELECT rowid FROM notes WHERE id='" + n.id + "'").value());
    };
    const int64_t row_a = rowid(a);
    const int64_t row_d = rowid(d);
    ASSERT_TRUE(store->purge_note(d.id));
    // a's row numbered again, as a VACUUM may: the row the window knows is free or another's.
    ASSERT_TRUE(sql_exec(*store, "UPDATE notes SET rowid=rowid+1000 WHERE id='" + a.id + "'"));
    const std::vector<tesmora::store::NoteRef> asked = {
        {row_a, a.id},    {rowid(b), b.id}, {rowid(c), c.id},   {row_d, d.id},
        {rowid(e), e.id}, {rowid(b), c.id}, {0, "no-such-note"}};
    auto holding = store->notes_holding("paint", asked);
    ASSERT_TRUE(holding.has_value()) << holding.error().full();
    EXPECT_EQ(*holding, (std::vector<bool>{true, false, true, false, false, true, false}));
    auto none = store->notes_holding("paint", {});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

} // namespace

namespace {

// A long query is asked of the index as a few pieces: what it finds stays what reading every note
// finds, and a query of one character typed ten thousand times over a note that repeats it answers
// without asking the index for every one of its trigrams.
TEST_F(SearchTest, LongQueriesFindWhatReadingEveryNoteFinds)
{
    const std::string many_a(100000, 'a');
    add("répétée", many_a, 2000);
    add("phrase", "le chat de la voisine dort sur le rebord de la fenêtre ouverte depuis ce matin", 2001);
    add("presque", "le chat de la voisine dort sur le rebord de la porte ouverte depuis ce matin", 2002);
    add("istanbul", std::string(40, 'i') + " İstanbul İİİ iii " + std::string(40, 'x'), 2003);
    const std::vector<std::string> queries = {
        std::string(10000, 'a'),
        std::string(10000, 'a') + "b",
        "chat de la voisine dort sur le rebord de la fenêtre ouverte",
        "chat de la voisine dort sur le rebord de la porte ouverte depuis ce matin",
        "chat de la voisine dort sur le rebord de la cuisine",
        std::string(30, 'i') + " i̇stanbul",
        "le chat, de la voisine; dort: sur le rebord! de la fenêtre? ouverte. depuis ce matin, encore",
    };
    for (const auto& query : queries) {
        EXPECT_EQ(ids(store->search_notes(query).value()), read_every_note(query)) << query.substr(0, 80);
    }
}

} // namespace
