// The two keyboard actions and the subscriptions of the inputs.
#include "ui/app/tesmora.h"

#include "ui/shell/narrow_layout.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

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
    view = View::Notes;
    render(); // the notes screen puts the search input on screen; only a shown input takes the focus
    search_input->setFocus(Qt::ShortcutFocusReason);
    notify();
}

void Tesmora::on_note_input_changed()
{
    if (!loading_inputs) on_editor_changed();
}

void Tesmora::on_search_changed()
{
    if (view != View::Notes) view = View::Notes;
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
    const QScrollBar* bar = body_editor->verticalScrollBar();
    // The editor scrolls by lines; its offset in pixels is the lines scrolled times the line height.
    const auto offset = static_cast<float>(bar->value() * body_editor->fontMetrics().lineSpacing());
    if (offset == editor_scroll && !std::isnan(offset)) return;
    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        std::fputs(fmt::format("scroll {} -> {}\n", editor_scroll, offset).c_str(), stderr);
    }
    editor_scroll = offset;
    notify();
}

void Tesmora::on_drawer_dismiss()
{
    drawer_open = false;
    notify();
}

} // namespace tesmora::ui::app
