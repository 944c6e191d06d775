// The window process that WindowChild starts: this binary again, running this test only.
#include "window_child.h"

#include "sync/sync_handle.h"
#include "ui/app/tesmora.h"
#include "ui/process/quit_signals.h"
#include "ui/view_fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <random>

namespace tesmora::testing {
namespace {

// The flush sends each line out at once. Stdout into a pipe is fully buffered, so without it a
// parent reading line by line would wait for text still held here.
void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

TEST(WindowChildProcess, TypesIntoItsNote)
{
    if (!std::getenv("TESMORA_WINDOW_CHILD")) GTEST_SKIP() << "only run as a child process";
    ui::process::quit_on_termination_signals(*QCoreApplication::instance());
    auto created = ui::app::Tesmora::create(ui::app::testing::loopback_sync());
    ASSERT_TRUE(created) << created.error().full();
    std::unique_ptr<ui::app::Tesmora> view = std::move(*created);
    view->ai.messages_endpoint.base_url = "http://127.0.0.1:9";
    view->resize(1320, 840);
    view->show();
    view->new_note();
    ASSERT_TRUE(view->editing.open_note_id);
    say("open " + *view->editing.open_note_id);

    // A word, then a pause shorter or longer than the autosave's 500 ms, and again.
    std::mt19937 random(static_cast<unsigned>(::getpid()));
    // Both timer callbacks share these counters without a lock, since they run on the one event
    // loop thread.
    int typed = 0, saved = 0;
    QTimer typing;
    typing.setSingleShot(true);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        ++typed;
        view->inputs.body_editor->moveCursor(QTextCursor::End);
        view->inputs.body_editor->insertPlainText(QString::fromStdString(typed_word(typed)));
        say("typed " + std::to_string(typed));
        typing.start(static_cast<int>(100 + random() % 900));
    });
    QTimer watching;
    QObject::connect(&watching, &QTimer::timeout, [&] {
        // One "saved" line can cover several words. If words 3 and 4 are both typed before the
        // editor is clean again, only "saved 4" is printed, which is why wait_saved accepts any
        // number from n upwards.
        if (!view->editing.dirty && saved < typed) {
            saved = typed;
            say("saved " + std::to_string(saved));
        }
    });
    typing.start(0);
    watching.start(10);
    QApplication::exec();

    // The timers stop before the view is reset because their callbacks dereference it.
    typing.stop();
    watching.stop();
    view.reset();
    say("closed");
}

} // namespace
} // namespace tesmora::testing
