// The data folder deleted or replaced under the running window: the next tick says so, the open
// note's text stays on screen, and its saves fail with that reason rather than vanish into
// deleted files.
#include "view_fixture.h"

#include <QPlainTextEdit>

#include <filesystem>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::app::testing;

namespace {

namespace fs = std::filesystem;

using DataFolderGone = ViewTest;

TEST_F(DataFolderGone, TheTickSaysSoAndTheTypingStaysUnsavedOnScreen)
{
    enum class Change { Deleted, ReplacedByANewStore, DatabaseReplaced };
    for (const Change change : {Change::Deleted, Change::ReplacedByANewStore, Change::DatabaseReplaced}) {
        SCOPED_TRACE(int(change));
        const fs::path dir = fs::path(dir_.path().toStdString()) / ("donnees-" + std::to_string(int(change)));
        ScopedEnv data("TESMORA_DATA", dir.string());
        store::Note note = store::Note::create("Titre", "corps", "");
        {
            auto seeded = store::Store::open(dir);
            ASSERT_TRUE(seeded);
            ASSERT_TRUE(seeded->save_note(note));
        }
        Tesmora& view = open_view();
        view.open_note(note.id);
        view.poll_tick();
        EXPECT_FALSE(view.health.data_folder_gone);
        view.inputs.body_editor->setPlainText("corps tapé");

        if (change == Change::DatabaseReplaced) {
            // Another database moved in over this one, as a restore from a backup does.
            const fs::path beside = dir.parent_path() / ("autre-" + std::to_string(int(change)));
            ASSERT_TRUE(store::Store::open(beside));
            fs::rename(beside / "tesmora.db", dir / "tesmora.db");
        } else {
            fs::remove_all(dir);
            // A `tesmora mcp` started now makes an empty store at the same path.
            if (change == Change::ReplacedByANewStore) {
                ASSERT_TRUE(store::Store::open(dir));
            }
        }
        view.poll_tick();
        ASSERT_TRUE(view.health.data_folder_gone);
        ASSERT_TRUE(view.message.toast);
        EXPECT_NE(view.message.toast->find("a disparu ou a été remplacé"), std::string::npos)
            << *view.message.toast;

        // The save that follows fails, saying why; the text stays, still to be saved.
        EXPECT_FALSE(view.save_open_note());
        EXPECT_TRUE(view.editing.dirty);
        EXPECT_NE(view.message.toast->find("Note non enregistrée"), std::string::npos) << *view.message.toast;
        EXPECT_EQ(view.inputs.body_editor->toPlainText(), QStringLiteral("corps tapé"));
        EXPECT_EQ(view.editing.open_note_id, note.id);
        // The autosave after the typing fails the same way.
        view.message.toast.reset();
        view.inputs.body_editor->setPlainText("corps tapé encore");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return view.message.toast &&
                       view.message.toast->find("Note non enregistrée") != std::string::npos;
            },
            5000));
        EXPECT_TRUE(view.editing.dirty);
        // Nothing went into a store at the path either.
        if (change != Change::Deleted) {
            auto fresh = store::Store::open(dir);
            ASSERT_TRUE(fresh);
            auto found = fresh->get_note(note.id);
            ASSERT_TRUE(found);
            EXPECT_FALSE(*found);
        }
        close_view();
    }
}

} // namespace
