// The frame of the window and how the render arranges it: wide (rail beside a rounded content frame)
// or narrow (header above a square frame, the rail in a drawer), and which screens the content shows.
#include "ui/app/tesmora.h"

#include "ui/kit/accessible.h"
#include "ui/scribble/scribble.h"
#include "ui/shell/frame.h"
#include "ui/shell/narrow_layout.h"
#include "ui/shell/nav_rail.h"
#include "ui/shell/status_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tesmora::ui::app {

using lists::View;

void Tesmora::create_frame()
{
    // The root element's paint fills the whole window: the window's own background under it would
    // be filled for nothing on every repaint of a screen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    root_layout_ = new QVBoxLayout(this);
    root_layout_->setContentsMargins(0, 0, 0, 0);
    root_layout_->setSpacing(0);

    header_ = new shell::HeaderBar(*this, this);
    header_->hide();
    body_ = new shell::Body(*this, this);
    body_->setMinimumHeight(0);
    status_bar_ = new shell::StatusBar(counters, message, this);
    root_layout_->addWidget(header_);
    root_layout_->addWidget(body_, 1);
    root_layout_->addWidget(status_bar_);

    auto* body_layout = new QHBoxLayout(body_);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    rail_ = new shell::NavRail(*this, body_);
    body_layout->addWidget(rail_);
    content_column_ = new QWidget(body_);
    content_column_->setMinimumWidth(0);
    auto* column_layout = new QVBoxLayout(content_column_);
    column_layout->setContentsMargins(0, 8, 8, 8);
    content_frame_ = new shell::ContentFrame(content_column_);
    column_layout->addWidget(content_frame_);
    body_layout->addWidget(content_column_, 1);

    new_note_button_ = new shell::NewNoteGlassButton(*this, body_);
    new_note_button_->hide();
    drawer_ = new shell::Drawer(*this, body_);
    drawer_backdrop_ = new shell::DrawerBackdrop(*this, *drawer_, body_);
    drawer_backdrop_->hide();
}

void Tesmora::install_screen(Panel panel, Screen* screen)
{
    const auto index = static_cast<std::size_t>(panel);
    if (Screen* old = screens_[index]) old->deleteLater();
    screens_[index] = screen;
    screen->hide();
    if (panel == Panel::PhotoViewer) {
        content_frame_->set_overlay(screen);
    } else {
        // The note list keeps its own width; every other screen takes the free room.
        content_frame_->add_panel(screen, panel == Panel::NoteList ? 0 : 1);
    }
}

Screen* Tesmora::screen(Panel panel) const
{
    return screens_[static_cast<std::size_t>(panel)];
}

void Tesmora::apply_layout()
{
    header_->setVisible(shown.narrow);
    content_frame_->set_rounded(!shown.narrow);
    content_column_->layout()->setContentsMargins(shown.narrow ? QMargins() : QMargins(0, 8, 8, 8));
    rail_->set_own_background(!shown.narrow);

    auto* body_layout = static_cast<QHBoxLayout*>(body_->layout());
    if (!shown.narrow) {
        if (rail_->parentWidget() != body_) {
            body_layout->insertWidget(0, rail_);
        }
        rail_->show();
        drawer_->set_open(false);
        drawer_backdrop_->hide();
        new_note_button_->hide();
        return;
    }

    const bool editor_alone =
        shown.view == View::Notes && editing.editor_shown && editing.open_note_id.has_value();
    new_note_button_->setVisible(!editor_alone);
    // The rail is built only while the drawer shows it.
    if (shown.drawer_open) {
        drawer_->hold_rail(rail_);
        rail_->show();
    }
    drawer_->set_open(shown.drawer_open);
    drawer_backdrop_->setVisible(drawer_->isVisible());
    if (!drawer_->isVisible() && rail_->parentWidget() == body_) rail_->hide();
    body_->place_overlays();
    new_note_button_->raise_over_content();
    drawer_backdrop_->raise();
    drawer_->raise();
}

void Tesmora::show_content()
{
    std::array<bool, PANEL_COUNT> visible{};
    auto show = [&](Panel panel) { visible[static_cast<std::size_t>(panel)] = true; };
    switch (shown.view) {
    case View::Notes:
        if (!shown.narrow) {
            show(Panel::NoteList);
            show(Panel::Editor);
        } else if (editing.editor_shown && editing.open_note_id) {
            show(Panel::Editor);
        } else {
            show(Panel::NoteList);
        }
        break;
    case View::Tasks:
        show(Panel::Tasks);
        break;
    case View::Trash:
        show(Panel::Trash);
        break;
    case View::Settings:
        show(Panel::Settings);
        break;
    case View::Photos:
        show(Panel::Photos);
        break;
    case View::Timeline:
        show(Panel::Timeline);
        break;
    }
    if (shown.open_photo_id) show(Panel::PhotoViewer);

    for (std::size_t i = 0; i < PANEL_COUNT; ++i) {
        Screen* screen = screens_[i];
        if (!screen) continue;
        if (visible[i]) {
            screen->refresh();
            screen->show();
        } else {
            screen->hide();
        }
    }

    content_frame_->restack();

    if (shown.scribble) {
        if (shown.scribble->parentWidget() != this) shown.scribble->setParent(this);
        kit::set_covers_siblings(*shown.scribble);
        shown.scribble->setGeometry(rect());
        // The view covers the status bar: the toast shows over the drawing.
        shown.scribble->show_message(message.toast ? std::optional(QString::fromStdString(*message.toast))
                                                   : std::nullopt);
        shown.scribble->show();
        shown.scribble->raise();
    }
}

} // namespace tesmora::ui::app
