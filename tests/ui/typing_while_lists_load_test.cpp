// A note made and typed into at once over a large store, while the first reading of the lists
// still runs away from the UI thread and another connection writes: it is opened and kept like
// any other, and the reading's arrival leaves the editor alone.
#include "view_fixture.h"

#include "records/clock.h"

#include <QPlainTextEdit>

#include <atomic>
#include <thread>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;

namespace {

using TypingWhileListsLoad = ViewTest;

TEST_F(TypingWhileListsLoad, ANoteTypedAtOnceIsStoredAndStaysOnScreen)
{
    const std::size_t count = NoteLists::read_in_background_from + 3000;
    // Some notes come from a device whose clock ran a day ahead: they stand before any new note,
    // more of them than the head of the list holds.
    const int64_t ahead = records::now_millis() + 24 * 3600 * 1000;
    ASSERT_TRUE(other().write_transaction([&]() -> Result<void> {
        for (std::size_t i = 0; i < count; ++i) {
            records::Note note = records::Note::create("note " + std::to_string(i), "corps", "");
            if (i < 400) note.modified = ahead + int64_t(i);
            if (auto put = other().put_note(note); !put) return put;
        }
        return {};
    }));

    // Another process writes all along.
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread writer([&, dir = dir_.path().toStdString()] {
        auto store = store::Store::open(dir);
        if (!store) return;
        while (!stop) {
            records::Note note = records::Note::create("d'ailleurs", "écrit par un autre", "");
            if (store->save_note(note)) ++written;
            // A pace an assistant or a sync could keep up, rather than a lock held without a pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    auto created = Tesmora::create(loopback_sync());
    ASSERT_TRUE(created) << created.error().message();
    view_ = std::move(*created);
    view_->ai.messages_endpoint.base_url = "http://127.0.0.1:9";
    Tesmora& view = *view_;
    view.resize(1320, 840);
    view.show();
    const bool was_loading = view.lists().loading();
    view.new_note();
    ASSERT_TRUE(view.editing.open_note_id);
    const std::string id = *view.editing.open_note_id;
    view.inputs.body_editor->insertPlainText(QStringLiteral("tapé tout de suite"));
    ASSERT_TRUE(view.editing.dirty);

    // The reading arrives, the writer goes on meanwhile, the autosave runs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.lists().loading() && !view.editing.dirty; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return written.load() > 0; }, 10000));
    for (int tick = 0; tick < 3; ++tick) {
        view.poll_tick();
        settle();
    }
    stop = true;
    writer.join();

    auto stored = other().get_note(id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->body, "tapé tout de suite");
    EXPECT_EQ(view.editing.open_note_id, id);
    EXPECT_EQ(view.inputs.body_editor->toPlainText(), QStringLiteral("tapé tout de suite"));
    EXPECT_TRUE(view.inputs.body_editor->isVisible());
    if (!was_loading) GTEST_LOG_(INFO) << "the first reading ended before the note was made";
}

} // namespace
