#pragma once
// The order Tab and Shift+Tab follow through the window's controls. Qt's own chain follows the order
// the widgets were made or moved in, which is not what the screens show (an input made with the root
// view and moved into a screen comes after every button the screen builds later); this order follows
// the layouts instead: a widget's children in the order of its layout, then those it places itself.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace tesmora::ui::kit {

// The shown, enabled widgets under `root` that Tab reaches, in the order of the layouts. A widget
// Tab reaches is one stop: its own children are not looked into. While a focus scope under `root`
// is shown, only the controls inside the last one made are listed.
std::vector<QWidget*> focus_order(QWidget& root);

// Gives the focus to the control after (or before) the focused one in focus_order(root), wrapping
// around at the ends, with the reason Tab (or Shift+Tab) gives; a control inside a scroll area is
// scrolled into view. False when there is no control to go to. While the focused control is being
// hidden (Qt asks for the next control then), the focus goes to the control nearest to the part
// that hides (control_near), not around the window to the first one.
bool move_focus(QWidget& root, bool next);

// The control before `part` in focus_order(root), the part's own controls left out whether it is
// shown or not; the first after it when there is none before; null when there is neither.
QWidget* control_near(QWidget& root, const QWidget& part);

// Gives the focus to `control` as the keyboard would: a box draws its ring; an input keeps its
// selection and its cursor.
void give_focus(QWidget& control);

// The focus to give back once what took it is gone (an overlay, a confirmation, a row): to the control
// itself while it is shown, else to the shown control of its element id (a row made again), else to
// the same list's control nearest to its position ("restaurer-1" gone, "restaurer-0"), else to the
// nearest of the controls that stood around it in its focus region and are still shown (the one
// before it first), else to the window's focus home, else to the nearest of any still shown.
class FocusReturn
{
public:
    // Remembers `control` and the controls around it in the focus order of its window.
    void remember(QWidget& control);
    // False when nothing was remembered or nothing of it is left to go to.
    bool give_back() const;
    bool empty() const { return window_.isNull(); }
    void clear() { *this = FocusReturn(); }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
    QString id_;
    QPointer<const QWidget> region_;
    // The controls before it, nearest first, then those after it, nearest first.
    std::vector<QPointer<QWidget>> before_, after_;
};

// A click on a clickable box leaves the keyboard focus where it was. Qt gives the focus, for the
// press, to the nearest ancestor that takes a click (the root view takes one, so that the window
// always has a focus for its key bindings); `root` remembers which control lost it that way, and
// the box pressed gives it back.
void keep_focus_on_button_clicks(QWidget& root);
void give_back_focus_taken_by_click(QWidget& pressed);

// The arrow keys of a button: the focus goes to the control after (or before) `from` in the focus
// order of its window when that control is a clickable box too, so that the arrows walk a list of
// rows or a strip of chips and stop at its ends. False when there is none to go to.
bool move_focus_to_neighbour_button(QWidget& from, bool next);

// A part of the window whose controls stand together (the rail, the narrow header): a control gone
// from elsewhere does not give the focus to one of them because it came next in the order.
void set_focus_region(QWidget& region);

// The control that stands for where the window is (the rail's entry of the shown screen, the narrow
// header's menu button): the focus goes there when nothing near the control that had it is left.
void set_focus_home(QWidget& control, bool home);

// A focus scope (an overlay that covers the screens): while it is shown, Tab stays inside it.
void set_focus_scope(QWidget& widget, bool scope);
// An inert part (what a drawer covers): Tab passes over it and everything inside it.
void set_focus_inert(QWidget& widget, bool inert);

} // namespace tesmora::ui::kit
