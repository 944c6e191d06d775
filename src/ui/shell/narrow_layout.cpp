/*
 * Draws and drives the header bar, the floating new-note button and the drawer with its backdrop.
 * Clicks, Escape and choices in the drawer call handlers of the root view; the widgets do not
 * switch screens or close the drawer themselves. In the other direction, HeaderBar::refresh reads
 * the view's state again and Drawer::set_open applies the open state. The drawer also shares two
 * cells with the note list: it writes its own place into one and reads the rows' bounds from the
 * other to paint a faint picture of the list.
 */
#include "ui/shell/narrow_layout.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/accessible.h"
#include "ui/kit/buttons.h"
#include "ui/kit/focus_order.h"
#include "ui/kit/labels.h"
#include "ui/kit/panels.h"
#include "ui/kit/shadows.h"
#include "ui/shell/nav_rail.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tesmora::ui::shell {

using app::Tesmora;
using lists::View;
using theme::PALETTE;

namespace {

// All three conditions are needed: an editor shown with no open note still counts as the list. The
// title and the choice between the menu and back buttons both rest on this test, so they change
// together.
bool editor_fills_content(const app::ScreenState& shown, const app::EditingState& editing)
{
    return shown.view == View::Notes && editing.editor_shown && editing.open_note_id.has_value();
}

QColor black(qreal alpha)
{
    return theme::with_alpha(QColor(0, 0, 0), alpha);
}

QColor white(qreal alpha)
{
    return theme::with_alpha(QColor(255, 255, 255), alpha);
}

} // namespace

// The editor is tested first, so an open note gives "Notes" even when the list behind it is
// filtered. In the list a hashtag comes before a folder: the tag work gives "#work", and no filter
// gives the application's name.
std::string header_title(const Tesmora& view)
{
    if (editor_fills_content(view.shown, view.editing)) return "Notes";
    switch (view.shown.view) {
    case View::Timeline:
        return std::string(theme::tr("Ligne du temps", "Timeline"));
    case View::Notes:
        if (const std::string* tag = view.shown.list_filter.hashtag()) return "#" + *tag;
        if (const std::string* folder = view.shown.list_filter.folder()) return *folder;
        return "Tesmora";
    case View::Tasks:
        return std::string(theme::tr("Tâches", "Tasks"));
    case View::Photos:
        return "Photos";
    case View::Trash:
        return std::string(theme::tr("Corbeille", "Trash"));
    case View::Settings:
        return std::string(theme::tr("Réglages", "Settings"));
    }
    // Each case above returns, so this line serves only a value that none of them names.
    return "Tesmora";
}

HeaderBar::HeaderBar(Tesmora& view, QWidget* parent)
    : QWidget(parent), view_(view), menu_(kit::icon_button("menu", "menu")),
      back_(kit::icon_button("retour", "chevron-left")),
      title_(new kit::ElidedLabel(QString(), 17, PALETTE.text(), 600))
{
    setObjectName(QStringLiteral("entete"));
    kit::set_focus_region(*this);
    setFixedHeight(52);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(6);
    // The buttons and the title are created without a parent; adding them to the layout makes them
    // children of this bar, which then owns them.
    layout->addWidget(menu_, 0, Qt::AlignVCenter);
    layout->addWidget(back_, 0, Qt::AlignVCenter);
    layout->addWidget(title_, 1);
    title_->setObjectName(QStringLiteral("entete-titre"));
    // The screen's name, as the heading of what follows.
    kit::present_as(*title_, QAccessible::Heading);
    menu_->set_names("Menu", "Menu");
    kit::set_focus_home(*menu_, true);
    back_->set_names("Retour à la liste", "Back to the list");
    on_click(menu_, view_, [](Tesmora& v) { v.on_toggle_drawer(); });
    on_click(back_, view_, [](Tesmora& v) { v.on_back_to_list(); });
    back_->hide();
}

// Exactly one of the two buttons is shown, so the title starts at the same side whether it follows
// the menu or the way back.
void HeaderBar::refresh()
{
    const bool back = editor_fills_content(view_.shown, view_.editing);
    back_->setVisible(back);
    menu_->setVisible(!back);
    title_->set_text(QString::fromStdString(header_title(view_)));
}

bool HeaderBar::focusNextPrevChild(bool next)
{
    return kit::move_focus(view_, next);
}

void HeaderBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PALETTE.darkest_surface());
    painter.fillRect(QRect(0, height() - 1, width(), 1), PALETTE.line());
}

namespace {

constexpr int glass_shadow_reach = 28;

// The shadow is a widget of its own because a widget cannot paint outside its rectangle, and the
// button's is filled by the button. It is 56 + 2 * 28 = 112 px on each side, and lets the mouse
// through so that its margin does not block the content below.
class GlassShadow : public QWidget
{
public:
    explicit GlassShadow(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(56 + 2 * glass_shadow_reach, 56 + 2 * glass_shadow_reach);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF box(glass_shadow_reach, glass_shadow_reach, 56, 56);
        kit::paint_box_shadow(painter, box, 16, kit::BoxShadow{black(0.4), QPointF(0, 4), 16, 0});
        kit::paint_box_shadow(painter, box, 16, kit::BoxShadow{white(0.2), QPointF(0, 0), 4, 0});
    }
};

} // namespace

// The shadow is a child of the button's parent, not of the button, which would clip it. As a
// sibling it does not follow by itself: the move, show and hide events below have to carry every
// change over to it.
NewNoteGlassButton::NewNoteGlassButton(Tesmora& view, QWidget* parent)
    : kit::Box(parent), view_(view), shadow_(new GlassShadow(parent))
{
    setObjectName(QStringLiteral("nouvelle-verre"));
    // Not a neighbour of the screen it floats over.
    kit::set_focus_region(*this);
    setFixedSize(56, 56);
    // Space and Enter (the mouse has its own press and release below).
    set_clickable(true);
    set_names("Nouvelle note", "New note");
    on_click(this, view_, [](Tesmora& v) { v.on_new_note(); });
}

// The shadow is raised first; in the other order it would end up on top of the button.
void NewNoteGlassButton::raise_over_content()
{
    shadow_->raise();
    raise();
}

void NewNoteGlassButton::place_shadow()
{
    // A button at (300, 500) puts the shadow at (272, 472), which centres the 56 px box painted
    // inside it under the button.
    shadow_->move(pos() - QPoint(glass_shadow_reach, glass_shadow_reach));
    shadow_->stackUnder(this);
}

void NewNoteGlassButton::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    place_shadow();
}

void NewNoteGlassButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    place_shadow();
    shadow_->show();
}

void NewNoteGlassButton::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    shadow_->hide();
}

void NewNoteGlassButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over hovered. The opacity applies to everything painted after it, until the
    // focus ring sets it back to full.
    painter.setOpacity(pressed_ ? 0.8 : hovered() ? 0.92 : 1.0);
    const QRectF box(rect());
    const qreal radius = 16;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, white(0.16));
    // The tint with its light border.
    painter.fillPath(shape, theme::with_alpha(PALETTE.accent(), 0.55));
    painter.strokePath(shape, QPen(white(0.3), 1));
    // The highlight across the top 25 px.
    QLinearGradient gradient(box.topLeft(), QPointF(box.left(), box.top() + 25));
    gradient.setColorAt(0, white(0.25));
    gradient.setColorAt(1, white(0));
    const qreal radii[4] = {radius, radius, 0, 0};
    painter.fillPath(kit::rounded_rect_path(QRectF(box.left(), box.top(), box.width(), 25), radii), gradient);
    painter.drawPixmap(QPointF((width() - 28) / 2.0, (height() - 28) / 2.0),
                       theme::icon_pixmap("plus", 28, QColor(255, 255, 255), devicePixelRatioF()));
    if (shows_focus_ring()) {
        painter.setOpacity(1.0);
        QPainterPath ring;
        // The 2 px pen is centred on a path 1 px inside the edge, so the ring covers the outer 2
        // px and none of it is cut off.
        ring.addRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        painter.strokePath(ring, QPen(PALETTE.text(), 2));
    }
}

// The opacity in paintEvent depends on hovered(), so entering and leaving each need a repaint.
void NewNoteGlassButton::enterEvent(QEnterEvent* event)
{
    kit::Box::enterEvent(event);
    update();
}

void NewNoteGlassButton::leaveEvent(QEvent* event)
{
    kit::Box::leaveEvent(event);
    update();
}

// Only the left button arms pressed_, but the event is accepted for any button, so that no press
// passes through to the parent.
void NewNoteGlassButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    pressed_ = true;
    update();
}

void NewNoteGlassButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    update();
    // Releasing outside cancels the click: x = 60 lies beyond the 56 px width, so no note is
    // created. pressed_ is cleared before this test, so the button looks released in both cases.
    if (rect().contains(event->position().toPoint())) {
        app::update_view(app::WeakView(&view_), [](Tesmora& v) { v.on_new_note(); });
    }
}

DrawerBackdrop::DrawerBackdrop(Tesmora& view, const Drawer& drawer, QWidget* parent)
    : QWidget(parent), view_(view), drawer_(drawer)
{
    setObjectName(QStringLiteral("tiroir-fond"));
}

void DrawerBackdrop::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), black(0.3));
    // The drawer's geometry is in its parent's coordinates. It can be used here unchanged because
    // Body::place_overlays puts the backdrop at the origin of the same area; moving the backdrop
    // elsewhere would shift the shadows.
    const QRectF box(drawer_.geometry());
    kit::paint_box_shadow(painter, box, 0, kit::BoxShadow{black(0.1), QPointF(0, 10), 15, -3});
    kit::paint_box_shadow(painter, box, 0, kit::BoxShadow{black(0.1), QPointF(0, 4), 6, -4});
}

void DrawerBackdrop::mousePressEvent(QMouseEvent* event)
{
    // It blocks the mouse for everything under it.
    event->accept();
    // Pressing another button while the left one is down clears the flag, and so cancels the
    // click.
    pressed_ = event->button() == Qt::LeftButton;
}

void DrawerBackdrop::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!pressed_ || event->button() != Qt::LeftButton) return;
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) {
        app::update_view(app::WeakView(&view_), [](Tesmora& v) { v.on_close_drawer(); });
    }
}

Drawer::Drawer(Tesmora& view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("tiroir"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 1, 0); // the right border
    layout->setSpacing(0);
    hide();
}

Drawer::~Drawer()
{
    if (filtering_) qApp->removeEventFilter(this);
}

// The width comes from the first layout item, the rail, plus 1 px for the border: a hint of 230
// gives 231. The fixed width serves while no rail is held yet.
void Drawer::place(int height)
{
    const int width = layout()->count() ? layout()->itemAt(0)->sizeHint().width() + 1 : 231;
    setGeometry(0, 0, width, height);
}

// Adding the rail to the layout also takes it away from its former parent. The drawer is placed
// afterwards because its width is read from the rail; a rail already held is left alone.
void Drawer::hold_rail(NavRail* rail)
{
    if (rail->parentWidget() == this) return;
    layout()->addWidget(rail);
    place(parentWidget() ? parentWidget()->height() : height());
}

// Applies the open state and may be called again with the same value. Focus is remembered only
// when a hidden drawer opens, so a repeated call cannot replace it with a control inside the
// drawer.
void Drawer::set_open(bool open)
{
    // Hiding the drawer in the middle of a click would take the pressed control away before its
    // release.
    if (!open && press_held_) return; // hidden when the held press is released
    if (open && !isVisible()) {
        opened_from_.clear();
        if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == window())
            opened_from_.remember(*focused);
    }
    if (!open && isVisible()) {
        // Before it hides, or Qt would hand the focus on to the next control. With nothing left
        // to go back to, Qt's choice stands.
        if (isAncestorOf(QApplication::focusWidget())) (void)opened_from_.give_back();
        opened_from_.clear();
    }
    setVisible(open);
    // Tab goes from the header into the drawer, not into the screens it covers.
    for (QWidget* covered :
         {static_cast<QWidget*>(view_.content_column_), static_cast<QWidget*>(view_.new_note_button_)}) {
        if (covered) kit::set_focus_inert(*covered, open);
    }
    // The filter sits on the application because presses go to the rail's controls, not to the
    // drawer, and Escape may go to any widget of the window. filtering_ keeps installing and
    // removing in pairs.
    if (open && !filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    } else if (!open && filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
}

// Sees the events of the whole application while the drawer is open, so each branch first checks
// whom the event is for. Escape is the one event it uses up; the others go on to their target.
bool Drawer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isVisible() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets fail the cast, and a dialog has another window, so its
        // Escape stays its own.
        if (target && target->window() == window()) {
            app::update_view(app::WeakView(&view_), [](Tesmora& v) { v.on_close_drawer(); });
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && isVisible()) {
        // A control of the drawer pressed from the keyboard closes it, as a click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const auto* box = qobject_cast<const kit::Box*>(watched);
        if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && box &&
            box->clickable() && isAncestorOf(box) && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            app::update_view(app::WeakView(&view_), [](Tesmora& v) { v.on_drawer_dismiss(); });
    }
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* target = qobject_cast<QWidget*>(watched);
        if (target && (target == this || isAncestorOf(target))) {
            // Set before the dismissal, so that a set_open(false) it leads to already finds the
            // press held and waits.
            press_held_ = true;
            app::update_view(app::WeakView(&view_), [](Tesmora& v) { v.on_drawer_dismiss(); });
        }
    } else if (event->type() == QEvent::KeyPress && isVisible()) {
        // An entry chosen from the keyboard closes the drawer as a press on it does; the entry
        // still gets the key and acts on it.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* entry = qobject_cast<kit::Box*>(watched);
        const bool activates =
            key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (activates && !key->isAutoRepeat() && entry && entry->clickable() && isAncestorOf(entry))
            app::update_view(app::WeakView(&view_), [](Tesmora& v) { v.on_drawer_dismiss(); });
    } else if (event->type() == QEvent::MouseButtonRelease && press_held_) {
        auto* target = qobject_cast<QWidget*>(watched);
        // Qt sends the release to the widget that took the press, even if the pointer has left the
        // drawer since, so the held press still ends here.
        if (target && (target == this || isAncestorOf(target))) {
            // The release reaches the control first; the frame that hides the drawer follows it.
            press_held_ = false;
            view_.notify();
        }
    }
    return false;
}

// Stores the drawer's rectangle in window coordinates for paintEvent. Move and resize events of a
// hidden drawer are passed over; showEvent measures again once it is visible.
void Drawer::measure()
{
    if (!isVisible() || !window()) return;
    const QRectF bounds(QRectF(mapTo(window(), QPoint(0, 0)), QSizeF(size())));
    auto& cell = *view_.list_views.root_size_cell;
    // Stops repeated notifications while the drawer stays in place. Only the corner is compared,
    // which is also all that paintEvent takes from the cell, so a change of size alone is not
    // stored.
    if (cell && cell->topLeft() == bounds.topLeft()) return;
    cell = bounds;
    view_.notify();
}

void Drawer::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    measure();
}

void Drawer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    measure();
}

void Drawer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    measure();
}

// Paints the impression of a list seen through tinted glass: the surface, then plain blocks where
// the rows lie, then the tint. The tint has to come after the blocks, since it is what makes them
// faint. Without a visible note list the blocks are left out.
void Drawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), PALETTE.column_surface());
    if (view_.shown.view == View::Notes && !view_.editing.editor_shown) {
        // The origin turns the rows' bounds into the drawer's own coordinates: with the drawer at
        // (0, 52), a row at (8, 120) is painted at (8, 68). Before the first measurement nothing
        // is subtracted.
        const QPointF origin = *view_.list_views.root_size_cell
                                   ? view_.list_views.root_size_cell->value().topLeft()
                                   : QPointF(0, 0);
        for (const lists::RowBounds& row : *view_.list_views.row_bounds_cell) {
            const qreal x = row.bounds.x() - origin.x(), y = row.bounds.y() - origin.y();
            const qreal w = row.bounds.width(), h = row.bounds.height();
            if (row.selected)
                kit::FloatingPanel::paint(painter, QRectF(x, y, w, h),
                                          theme::with_alpha(PALETTE.control(), 0.9), 16);
            // Two bars suggest a title and a line of text. In a row 300 px wide the first is cut
            // to 150 px and the second takes 300 - 24 = 276.
            kit::FloatingPanel::paint(painter, QRectF(x + 12, y + 10, std::min(w - 24, 150.0), 14),
                                      theme::with_alpha(PALETTE.text(), 0.45), 14);
            kit::FloatingPanel::paint(painter, QRectF(x + 12, y + 34, w - 24, 12),
                                      theme::with_alpha(PALETTE.secondary_text(), 0.25), 14);
        }
    }
    painter.fillRect(rect(), theme::with_alpha(PALETTE.darkest_surface(), 0.78));
    // Falls in the 1 px that the layout's right margin keeps free of the rail.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), PALETTE.line());
}

} // namespace tesmora::ui::shell
