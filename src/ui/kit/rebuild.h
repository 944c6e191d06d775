#pragma once
// Rebuilding part of a screen: taking the old widgets out and showing the new ones at once.
//
// A part of a screen is rebuilt while the event that led to it (the click of one of its widgets) may
// still be under way, so its old widgets are deleted by the event loop, not at once. Until then they
// stay where they are in the widget tree, hidden and without element ids, so that no lookup by id
// finds them: taking them out of the tree (a null parent) would walk the focus chain of the whole
// window for each of them.

class QBoxLayout;
class QLayout;
class QWidget;

namespace tesmora::ui::kit {

// Out of its parent's layout, hidden, its element id and those of its children cleared, deleted at
// the next turn of the event loop.
void discard(QWidget* widget);

// Discards every widget of the layout and of the layouts nested in it, and empties it.
void clear_layout(QLayout* layout);

// Widgets added to a shown parent appear only at the next turn of the event loop; this shows the
// layout's widgets now, so that the frame that rebuilt the part also draws them.
void show_widgets(QLayout* layout);

// Puts `widget` at position `at` of the layout: moved there when it is in the layout already, which
// spares its cached sizes and a queued show. Placing a list's widgets from the top in order leaves
// those already in their places untouched.
void place_in_layout(QBoxLayout& layout, QWidget* widget, int at);

} // namespace tesmora::ui::kit
