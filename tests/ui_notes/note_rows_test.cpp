// The rows of a long search made a part at a time: put together, they are the rows made at once,
// and the head shown meanwhile is a list of its own that the later parts leave as it was.
#include "ui/notes/note_rows.h"

#include "ui/lists/note_listing.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

std::vector<records::ListedNote> listed_notes(int count)
{
    std::vector<records::ListedNote> out;
    for (int i = 0; i < count; ++i) {
        const std::string body = i % 5 == 0 ? "- [ ] appeler" : "texte";
        out.push_back(lists::listed_note_of(records::Note::create("n", body, i % 7 == 0 ? "a/b" : ""), 0));
    }
    return out;
}

TEST(NoteRows, MadeInPartsTheyAreTheRowsMadeAtOnce)
{
    const std::vector<records::ListedNote> notes = listed_notes(3000);
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < notes.size(); i += 2)
        positions.push_back(i);

    notes::NoteRows at_once;
    EXPECT_EQ(at_once.add(notes, positions), positions.size());

    // A clock that has always run out: each part still makes some rows, never all of them.
    notes::NoteRows in_parts;
    std::size_t parts = 0;
    while (in_parts.size() < positions.size()) {
        const std::size_t added = in_parts.add(notes, std::span(positions).subspan(in_parts.size()),
                                               std::chrono::steady_clock::time_point::min());
        ASSERT_GT(added, 0u);
        ++parts;
    }
    EXPECT_GT(parts, 1u);
    EXPECT_EQ(*in_parts.ids, *at_once.ids);
    EXPECT_EQ(in_parts.positions, positions);
    EXPECT_EQ(in_parts.meta, at_once.meta);
    for (std::size_t row = 0; row < positions.size(); ++row) {
        const records::ListedNote& note = notes[positions[row]];
        ASSERT_EQ((*in_parts.ids)[row], note.id);
        ASSERT_EQ(in_parts.meta[row], !note.folder.empty() || !note.tasks.empty()) << row;
    }
}

TEST(NoteRows, TheHeadIsAListOfItsOwn)
{
    const std::vector<records::ListedNote> notes = listed_notes(600);
    std::vector<std::size_t> positions(notes.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    notes::NoteRows rows;
    rows.add(notes, std::span(positions).first(100));
    const notes::NoteRows head = rows.head(rows.size());
    rows.add(notes, std::span(positions).subspan(100));
    ASSERT_EQ(head.size(), 100u);
    EXPECT_NE(head.ids.get(), rows.ids.get());
    EXPECT_EQ(head.ids->size(), 100u);
    EXPECT_TRUE(std::equal(head.ids->begin(), head.ids->end(), rows.ids->begin()));
    EXPECT_EQ(rows.head(1000).size(), rows.size());
}

} // namespace
