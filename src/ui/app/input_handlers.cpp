// The two keyboard actions and the subscriptions of the inputs.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/shell/narrow_layout.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

void Tesmora::on_new_note()
{
    new_note();
}

void Tesmora::on_focus_search()
{
    // The open note stays open and is not saved here: the autosave takes care of pending edits.
    shown.view = lists::View::Notes;
    render(); // the notes screen puts the search input on screen; only a shown input takes the focus
    inputs.search_input->setFocus(Qt::ShortcutFocusReason);
    notify();
}

namespace {

// Up to this length the analysis of the text (hashtags, tasks, lists, secrets, topics) follows
// every keystroke within a frame; a longer text is analysed once the typing pauses for ANALYSIS_PAUSE.
constexpr int ANALYSED_AT_EVERY_KEY = 100'000;
constexpr int ANALYSIS_PAUSE_MS = 250;

} // namespace

void Tesmora::on_note_input_changed()
{
    if (editing.loading_inputs) return;
    typing_ = true;
    on_editor_changed();
    typing_ = false;
    if (editing.split_step) follow_split_step();
}

bool Tesmora::analysis_waits_for_pause()
{
    if (!typing_ || inputs.body_editor->document()->characterCount() <= ANALYSED_AT_EVERY_KEY) {
        // Any other analysis is of the whole text as it is now.
        if (typing_pause_) typing_pause_->stop();
        return false;
    }
    if (!typing_pause_) {
        typing_pause_ = new QTimer(this);
        typing_pause_->setSingleShot(true);
        typing_pause_->setInterval(ANALYSIS_PAUSE_MS);
        connect(typing_pause_, &QTimer::timeout, this, [weak = WeakView(this)]() {
            update_view(weak, [](Tesmora& v) {
                v.analyse_editor_text();
                v.notify();
            });
        });
    }
    typing_pause_->start();
    return true;
}

bool Tesmora::editor_analysis_pending() const
{
    return typing_pause_ && typing_pause_->isActive();
}

void Tesmora::on_search_changed()
{
    if (shown.view != lists::View::Notes) shown.view = lists::View::Notes;
    notify();
}

void Tesmora::on_photo_search_changed()
{
    notify();
}

void Tesmora::on_photo_word_enter()
{
    add_photo_words();
}

void Tesmora::on_editor_scroll()
{
    const QScrollBar* bar = inputs.body_editor->verticalScrollBar();
    // The editor scrolls by lines; its offset in pixels is the lines scrolled times the line height.
    const auto offset = static_cast<float>(bar->value() * inputs.body_editor->fontMetrics().lineSpacing());
    if (offset == editing.editor_scroll && !std::isnan(offset)) return;
    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        std::fputs(fmt::format("scroll {} -> {}\n", editing.editor_scroll, offset).c_str(), stderr);
    }
    editing.editor_scroll = offset;
    notify();
}

void Tesmora::on_drawer_dismiss()
{
    shown.drawer_open = false;
    notify();
}

} // namespace tesmora::ui::app
