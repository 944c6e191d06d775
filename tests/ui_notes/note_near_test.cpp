#include "ui/notes/note_near.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace tesmora;
using namespace tesmora::ui::notes;

// A note is found a few places from where it last stood, on either side, and not beyond the reach:
// the caller then looks at every note, so a wrong answer here would show another note's row.
TEST(NotePositionNear, FindsTheNoteWithinTheReachOnly)
{
    std::vector<records::ListedNote> notes;
    for (int i = 0; i < 20; ++i)
        notes.push_back(records::ListedNote{.id = "n" + std::to_string(i)});
    struct Case
    {
        const char* id;
        std::size_t hint, reach;
        std::optional<std::size_t> found;
    };
    const Case cases[] = {
        {"n5", 5, 4, 5},             // where it stood
        {"n6", 5, 4, 6},             // shifted down by a note that came above it
        {"n4", 5, 4, 4},             // shifted up by a note that went
        {"n0", 3, 4, 0},             // near the start
        {"n19", 17, 4, 19},          // near the end
        {"n19", 30, 11, 19},         // the list got shorter than where it stood
        {"n10", 5, 4, std::nullopt}, // farther than the reach
        {"n10", 25, 4, std::nullopt},
        {"gone", 5, 64, std::nullopt}, // not there at all: every place looked at once, then none
    };
    for (const Case& c : cases) {
        EXPECT_EQ(note_position_near(notes, c.id, c.hint, c.reach), c.found) << c.id << " from " << c.hint;
    }
    EXPECT_EQ(note_position_near({}, "n1", 0), std::nullopt);
}
