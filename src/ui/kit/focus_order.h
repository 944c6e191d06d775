#pragma once
// The order Tab and Shift+Tab follow through the window's controls. Qt's own chain follows the order
// the widgets were made or moved in, which is not what the screens show (an input made with the root
// view and moved into a screen comes after every button the screen builds later); this order follows
// the layouts instead: a widget's children in the order of its layout, then those it places itself.

#include <vector>

class QWidget;

namespace tesmora::ui::kit {

// The shown, enabled widgets under `root` that Tab reaches, in the order of the layouts. A widget
// Tab reaches is one stop: its own children are not looked into. While a focus scope under `root`
// is shown, only the controls inside the last one made are listed.
std::vector<QWidget*> focus_order(QWidget& root);

// Gives the focus to the control after (or before) the focused one in focus_order(root), wrapping
// around at the ends, with the reason Tab (or Shift+Tab) gives; a control inside a scroll area is
// scrolled into view. False when there is no control to go to.
bool move_focus(QWidget& root, bool next);

// The arrow keys of a button: the focus goes to the control after (or before) `from` in the focus
// order of its window when that control is a clickable box too, so that the arrows walk a list of
// rows or a strip of chips and stop at its ends. False when there is none to go to.
bool move_focus_to_neighbour_button(QWidget& from, bool next);

// A focus scope (an overlay that covers the screens): while it is shown, Tab stays inside it.
void set_focus_scope(QWidget& widget, bool scope);
// An inert part (what a drawer covers): Tab passes over it and everything inside it.
void set_focus_inert(QWidget& widget, bool inert);

} // namespace tesmora::ui::kit
