// Screenshots of the notes screen with a note open (wide, narrow list, narrow editor, English) and
// of the trash, for a person to compare with the intended sizes and palette. Written only when
// TESMORA_SCREENSHOTS names a folder; the notes screen's pictures are no part of the suite
// (scripts/test-screenshots.sh takes them).
#include "notes_fixture.h"

#include <QDir>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

class NotesScreenshots : public tesmora::ui::testing::NotesTest
{
protected:
    void SetUp() override
    {
        NotesTest::SetUp();
        const char* out = std::getenv("TESMORA_SCREENSHOTS");
        // The skip leaves SetUp at once and the test body does not run, so no picture is ever
        // written with an empty folder name.
        if (!out) GTEST_SKIP() << "TESMORA_SCREENSHOTS is not set";
        out_ = QString::fromUtf8(out);
        QDir().mkpath(out_);
    }

    // Fills the store through the second connection and gives back the id of the pinned note, the
    // one the tests open or keep.
    std::string fill_store()
    {
        add_note("Courses", "- [x] pain\n- [ ] lait\n- [ ] café #maison", "Maison");
        add_note("", "Idée d'article sur les jardins partagés #idée\nplan en trois parties",
                 "Écriture/Blog/2024");
        records::Note open = add_note("Réunion projet",
                                      "Points du jour #projet\n\n- budget validé\n- planning à revoir\n\n"
                                      "Prochaine étape : envoyer le compte rendu à l'équipe.",
                                      "Travail/Projets");
        open.pinned = true;
        // The note is already stored unpinned, so the pin needs a second save. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(other().save_note(open));
        return open.id;
    }

    // Renders and lets pending events run before grabbing, so that the picture shows the state
    // just set. A failed save ends only this function; the test goes on to its next picture.
    void shoot(const char* name)
    {
        view_->render();
        settle();
        QTest::qWait(50);
        ASSERT_TRUE(view_->grab().save(out_ + "/" + name));
    }

    QString out_;
};

// The prefix keeps the test out of normal runs; it has to be asked for with the option that also
// runs disabled tests.
TEST_F(NotesScreenshots, DISABLED_NotesScreenWithANoteOpen)
{
    const std::string id = fill_store();
    app::Tesmora& view = open_view(1320, 840);
    view.open_note(id);
    shoot("notes-wide.png");
    view.on_ask_trash_note();
    shoot("notes-wide-confirm.png");
    // The question is withdrawn first, or it would still stand in the narrow pictures.
    view.on_cancel_trash_note();

    view.resize(420, 840);
    view.on_back_to_list();
    shoot("notes-narrow-list.png");
    view.open_note(id);
    shoot("notes-narrow-editor.png");
    close_view();

    // The language is changed between two windows: the first is closed before and the next one
    // opens under the new value.
    lang_.emplace("LANG", "en_US.UTF-8");
    app::Tesmora& english = open_view(1320, 840);
    english.on_show_all_notes();
    shoot("notes-wide-english-empty.png");
}

TEST_F(NotesScreenshots, Trash)
{
    const std::string id = fill_store();
    const auto live = other().live_notes();
    ASSERT_TRUE(live);
    for (const auto& note : *live) {
        // Every note but the pinned one goes to the trash, which gives the screen two rows.
        if (note.id != id) {
            ASSERT_TRUE(other().trash_note(note.id));
        }
    }
    app::Tesmora& view = open_view(1320, 840);
    view.on_show_trash();
    shoot("trash.png");
    ASSERT_TRUE(view.store.trashed_notes() && !view.store.trashed_notes()->empty());
    view.on_ask_purge_note(view.store.trashed_notes()->front().id);
    view.on_ask_empty_trash();
    shoot("trash-confirm.png");
}

} // namespace
