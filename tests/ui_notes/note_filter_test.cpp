#include "ui/notes/note_filter.h"

#include "ui/lists/note_listing.h"

#include <gtest/gtest.h>

#include <map>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

records::Note note(std::string title, std::string body, std::string folder = "")
{
    records::Note n = records::Note::create(std::move(title), std::move(body), std::move(folder));
    return n;
}

// The notes as the lists keep them, and the texts the store holds for them, which the filtering
// asks about as it asks the store: counting the notes it asks about and the times it asks.
struct Listed
{
    std::vector<records::Note> stored;
    std::vector<records::ListedNote> notes;
    std::size_t asked = 0;
    std::size_t asks = 0;
    // Asks from this one on are answered "cannot tell".
    std::optional<std::size_t> failing_from;

    explicit Listed(std::vector<records::Note> given) : stored(std::move(given))
    {
        for (const auto& n : stored)
            notes.push_back(lists::listed_note_of(n, 0));
    }
    notes::NoteListHelp help()
    {
        notes::NoteListHelp help;
        help.holding = [this](std::string_view query, std::span<const records::ListedNote* const> asked_about)
            -> std::optional<std::vector<bool>> {
            if (failing_from && asks >= *failing_from) return std::nullopt;
            ++asks;
            asked += asked_about.size();
            std::vector<bool> out;
            for (const records::ListedNote* listed : asked_about) {
                const auto full = std::find_if(stored.begin(), stored.end(),
                                               [&](const records::Note& n) { return n.id == listed->id; });
                out.push_back(notes::text_matches_query(query, full->title, full->body));
            }
            return out;
        };
        return help;
    }
    std::vector<std::size_t> filtered(const lists::ListFilter& filter, std::string_view query)
    {
        return notes::filter_note_list(notes, filter, query, help()).value();
    }
};

std::vector<std::string> folders_shown(Listed& listed, const lists::ListFilter& filter)
{
    std::vector<std::string> out;
    for (std::size_t i : listed.filtered(filter, ""))
        out.push_back(listed.notes[i].folder);
    return out;
}

lists::ListFilter folder(std::string path)
{
    return lists::ListFilter{lists::ListFilter::Folder{std::move(path)}};
}

} // namespace

TEST(NoteFilter, AFolderShowsItselfAndItsSubFolders)
{
    std::vector<records::Note> all;
    for (const char* f :
         {"Travail", "Travail/Projets", "Travail/", "Travaux", "Travail2", "", "/racine", "a/", "a//b"})
        all.push_back(note("t", "b", f));
    Listed listed(all);
    EXPECT_EQ(folders_shown(listed, folder("Travail")),
              (std::vector<std::string>{"Travail", "Travail/Projets", "Travail/"}));
    EXPECT_EQ(folders_shown(listed, folder("")), (std::vector<std::string>{"", "/racine"}));
    EXPECT_EQ(folders_shown(listed, folder("a/")), (std::vector<std::string>{"a/", "a//b"}));
    EXPECT_EQ(folders_shown(listed, lists::ListFilter{}).size(), all.size());
    // No text is asked about without a query.
    EXPECT_EQ(listed.asks, 0u);
}

TEST(NoteFilter, AHashtagFilterReadsTitleAndBody)
{
    Listed listed({note("#projet", "rien"), note("", "#projet au début"), note("t", "#projets"),
                   note("t", "mot#projet")});
    const lists::ListFilter filter{lists::ListFilter::Hashtag{"projet"}};
    EXPECT_EQ(listed.filtered(filter, ""), (std::vector<std::size_t>{0, 1}));
    for (std::size_t i = 0; i < listed.notes.size(); ++i) {
        EXPECT_EQ(notes::note_passes_filter(filter, listed.notes[i]), i < 2) << i;
    }
}

TEST(NoteFilter, SearchIsATrimmedLowerCaseSubstring)
{
    Listed listed({note("Vacances", "À la PLAGE"), note("#plage", ""), note("x", "plag e")});
    EXPECT_EQ(notes::search_query("  Plage "), "plage");
    EXPECT_EQ(notes::search_query("  ÉTÉ "), "été");
    EXPECT_EQ(listed.filtered({}, notes::search_query("  Plage ")), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(listed.filtered({}, notes::search_query("#plage")), (std::vector<std::size_t>{1}));
    EXPECT_EQ(listed.filtered({}, notes::search_query("à la")), (std::vector<std::size_t>{0}));
    for (const auto& n : listed.stored) {
        EXPECT_EQ(notes::text_matches_query("plage", n.title, n.body), n.title != "x");
    }
}

TEST(NoteFilter, EditedNotesAreSearchedAsTheStoreNowHoldsThem)
{
    Listed listed({note("a", "ancien")});
    EXPECT_EQ(listed.filtered({}, "nouveau").size(), 0u);
    // The store holds another text than the lists were read with: the search reads the store's.
    listed.stored[0].body = "nouveau";
    EXPECT_EQ(listed.filtered({}, "nouveau").size(), 1u);
    listed.stored[0].body = "autre chose";
    EXPECT_EQ(listed.filtered({}, "nouveau").size(), 0u);
}

// The texts are asked about a batch of notes at a time, in list order, and the first rows come
// before every note was asked about.
TEST(NoteFilter, TextsAreAskedAboutInBatchesAndTheFirstRowsComeFirst)
{
    std::vector<records::Note> all;
    for (int i = 0; i < 1000; ++i)
        all.push_back(note("n", i % 3 == 0 ? "cible" : "autre"));
    Listed listed(all);
    notes::ListFiltering filtering({}, "cible", listed.notes.size());
    ASSERT_TRUE(filtering.run(listed.notes, listed.help(), 5));
    EXPECT_FALSE(filtering.done());
    EXPECT_GE(filtering.passed().size(), 5u);
    EXPECT_LT(listed.asked, 1000u);
    const std::size_t asks_before = listed.asks;
    while (!filtering.done())
        ASSERT_TRUE(filtering.run(listed.notes, listed.help(), 1000));
    EXPECT_EQ(filtering.passed().size(), 334u);
    EXPECT_TRUE(std::is_sorted(filtering.passed().begin(), filtering.passed().end()));
    EXPECT_EQ(listed.asked, 1000u);
    // Many notes for each ask of the store.
    EXPECT_LT(listed.asks - asks_before, 20u);
}

// A batch the store cannot tell about is looked at again later: no note is lost or shown twice.
TEST(NoteFilter, ABatchTheStoreCannotTellAboutIsAskedAgainWithoutDoubles)
{
    std::vector<records::Note> all;
    for (int i = 0; i < 600; ++i)
        all.push_back(note("n", i % 2 == 0 ? "cible" : "autre"));
    Listed listed(all);
    notes::NoteListHelp help = listed.help();
    // Whatever the note said before, from memory: those of the first half are known already.
    std::map<std::string, bool> memory;
    for (std::size_t i = 0; i < 300; ++i)
        memory[listed.notes[i].id] = i % 2 == 0;
    help.known = [&memory](const records::ListedNote& n) -> std::optional<bool> {
        auto found = memory.find(n.id);
        if (found == memory.end()) return std::nullopt;
        return found->second;
    };
    notes::ListFiltering filtering({}, "cible", listed.notes.size());
    listed.failing_from = 1;
    EXPECT_FALSE(filtering.run(listed.notes, help, 1000));
    EXPECT_FALSE(filtering.done());
    listed.failing_from.reset();
    while (!filtering.done())
        ASSERT_TRUE(filtering.run(listed.notes, help, 1000));
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < 600; i += 2)
        expected.push_back(i);
    EXPECT_EQ(filtering.passed(), expected);
    // The notes known already were never asked about; the failed batch was asked again.
    EXPECT_GE(listed.asked, 300u);
    EXPECT_LT(listed.asked, 600u);
}
