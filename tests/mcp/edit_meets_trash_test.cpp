// A writing tool reads the note, changes it and writes it back. Another process that moves the note
// to the trash in between must not see it come back live: the trash comes after the tool's write,
// and the note stays in the trash with the tool's change in it.
#include "../support/raw_connection.h"
#include "../support/trash_after_read.h"
#include "store_fixture.h"

namespace {

using tesmora::testing::TrashAfterRead;

class EditMeetsTrash : public tesmora::testing::StoreTest
{
};

TEST_F(EditMeetsTrash, TheNoteStaysInTheTrashWithTheToolsChange)
{
    struct Case
    {
        const char* tool;
        std::string arguments; // {id} stands for the note's id
        const char* kept;      // what the tool's change left in the body
    };
    const Case cases[] = {
        {"modifier_note", R"({"id":"{id}","ajouter":"ajoutée"})", "- [ ] lait\najoutée"},
        {"modifier_note", R"({"id":"{id}","corps":"remplacé"})", "remplacé"},
        {"cocher_tache", R"({"note_id":"{id}","ligne":0})", "- [x] lait"},
        {"ajouter_tache", R"({"note_id":"{id}","texte":"pain"})", "- [ ] lait\n- [ ] pain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        const auto note = add_note("courses", "- [ ] lait");
        std::string arguments = c.arguments;
        arguments.replace(arguments.find("{id}"), 4, note.id);

        TrashAfterRead trash(tesmora::testing::raw_connection(store()), dir, note.id);
        const auto answer = call(c.tool, arguments);
        EXPECT_TRUE(trash.finish());
        EXPECT_FALSE(answer.is_string()) << answer.dump();
        const auto after = stored(note.id);
        EXPECT_TRUE(after.deleted);
        EXPECT_EQ(after.body, c.kept);
    }
}

} // namespace
