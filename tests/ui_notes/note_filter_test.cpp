#include "ui/notes/note_filter.h"

#include <gtest/gtest.h>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

records::Note note(std::string title, std::string body, std::string folder = "")
{
    records::Note n = records::Note::create(std::move(title), std::move(body), std::move(folder));
    return n;
}

std::vector<std::string> folders_shown(const std::vector<records::Note>& notes, const app::ListFilter& filter)
{
    std::vector<std::string> out;
    for (std::size_t i : notes::filter_note_list(notes, filter, ""))
        out.push_back(notes[i].folder);
    return out;
}

app::ListFilter folder(std::string path)
{
    return app::ListFilter{app::ListFilter::Folder{std::move(path)}};
}

} // namespace

TEST(NoteFilter, AFolderShowsItselfAndItsSubFolders)
{
    std::vector<records::Note> notes;
    for (const char* f :
         {"Travail", "Travail/Projets", "Travail/", "Travaux", "Travail2", "", "/racine", "a/", "a//b"})
        notes.push_back(note("t", "b", f));
    EXPECT_EQ(folders_shown(notes, folder("Travail")),
              (std::vector<std::string>{"Travail", "Travail/Projets", "Travail/"}));
    EXPECT_EQ(folders_shown(notes, folder("")), (std::vector<std::string>{"", "/racine"}));
    EXPECT_EQ(folders_shown(notes, folder("a/")), (std::vector<std::string>{"a/", "a//b"}));
    EXPECT_EQ(folders_shown(notes, app::ListFilter{}).size(), notes.size());
}

TEST(NoteFilter, AHashtagFilterReadsTitleAndBody)
{
    const std::vector<records::Note> notes = {note("#projet", "rien"), note("", "#projet au début"),
                                              note("t", "#projets"), note("t", "mot#projet")};
    const app::ListFilter filter{app::ListFilter::Hashtag{"projet"}};
    EXPECT_EQ(notes::filter_note_list(notes, filter, ""), (std::vector<std::size_t>{0, 1}));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes::note_passes_filter(filter, notes[i]), i < 2) << i;
    }
}

TEST(NoteFilter, SearchIsATrimmedLowerCaseSubstring)
{
    const std::vector<records::Note> notes = {note("Vacances", "À la PLAGE"), note("#plage", ""),
                                              note("x", "plag e")};
    EXPECT_EQ(notes::search_query("  Plage "), "plage");
    EXPECT_EQ(notes::search_query("  ÉTÉ "), "été");
    EXPECT_EQ(notes::filter_note_list(notes, {}, notes::search_query("  Plage ")),
              (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(notes::filter_note_list(notes, {}, notes::search_query("#plage")),
              (std::vector<std::size_t>{1}));
    EXPECT_EQ(notes::filter_note_list(notes, {}, notes::search_query("à la")), (std::vector<std::size_t>{0}));
    for (const auto& n : notes) {
        EXPECT_EQ(notes::note_matches_query("plage", n), n.title != "x");
    }
}

TEST(NoteFilter, EditedNotesAreSearchedAsTheyNowRead)
{
    std::vector<records::Note> notes = {note("a", "ancien")};
    EXPECT_EQ(notes::filter_note_list(notes, {}, "nouveau").size(), 0u);
    notes[0].body = "nouveau";
    notes[0].modified += 1;
    EXPECT_EQ(notes::filter_note_list(notes, {}, "nouveau").size(), 1u);
    // Same modified time, different text: still noticed.
    notes[0].body = "autre chose";
    EXPECT_EQ(notes::filter_note_list(notes, {}, "nouveau").size(), 0u);
}
