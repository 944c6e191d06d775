#pragma once
// The pieces of the narrow layout (window under 700 px): the header bar with the drawer or back
// button and the screen's title, the floating new-note button, and the drawer that shows the rail
// over the content on a frosted backdrop.

#include "ui/kit/box.h"
#include "ui/kit/focus_order.h"

#include <QWidget>

#include <string>

class QEvent;

namespace tesmora::ui::kit {
class ElidedLabel;
} // namespace tesmora::ui::kit

namespace tesmora::ui::app {
class Tesmora;
} // namespace tesmora::ui::app

namespace tesmora::ui::shell {

// A window narrower than this many logical pixels shows the narrow layout.
inline constexpr double NARROW_WIDTH = 700.0;

class NavRail;

// The title the header gives the current screen.
std::string header_title(const app::Tesmora& view);

class HeaderBar : public QWidget
{
public:
    explicit HeaderBar(app::Tesmora& view, QWidget* parent = nullptr);
    void refresh();
    const kit::ElidedLabel* title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Tab follows kit::focus_order over the root view, as in the body below.
    bool focusNextPrevChild(bool next) override;

private:
    app::Tesmora& view_;
    kit::Box* menu_;
    kit::Box* back_;
    kit::ElidedLabel* title_;
};

// "nouvelle-verre": a translucent glass square with a plus. Its two shadows reach beyond its own
// 56 px, so a sibling layer under it that lets the mouse through paints them. A clickable box for
// the keyboard and assistive technology; it paints itself.
class NewNoteGlassButton : public kit::Box
{
public:
    explicit NewNoteGlassButton(app::Tesmora& view, QWidget* parent = nullptr);
    // Brings the button and its shadow above the content.
    void raise_over_content();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place_shadow();

    app::Tesmora& view_;
    QWidget* shadow_;
    bool pressed_ = false;
};

class Drawer;

// "tiroir-fond": darkens the content under the drawer and closes it when clicked. It also paints the
// drawer's drop shadow, which falls outside the drawer itself.
class DrawerBackdrop : public QWidget
{
public:
    DrawerBackdrop(app::Tesmora& view, const Drawer& drawer, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    app::Tesmora& view_;
    const Drawer& drawer_;
    bool pressed_ = false;
};

// "tiroir": the rail over a frosted base in which the note list's rows appear as blurred shapes.
// Any press inside it closes it first (before the control under the pointer sees the press); the
// drawer stays on screen until the button is released, so that the press still ends in a click.
// Escape closes it too; a focus inside it goes back, when it closes, to where it was when it opened
// (the menu button).
class Drawer : public QWidget
{
public:
    Drawer(app::Tesmora& view, QWidget* parent = nullptr);
    ~Drawer() override;

    void place(int height);
    void hold_rail(NavRail* rail);
    // Shows or hides it; while a press that began inside it is held, it stays shown.
    void set_open(bool open);
    bool press_held() const { return press_held_; }
    // Window position of the drawer, stored in the root view's size cell when it moved.
    void measure();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::Tesmora& view_;
    bool press_held_ = false;
    bool filtering_ = false;
    kit::FocusReturn opened_from_;
};

} // namespace tesmora::ui::shell
