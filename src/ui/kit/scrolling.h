#pragma once
// The two scrolling surfaces the screens share: a column that scrolls vertically over the window's
// own background, and a list view of variable-height rows drawn by a delegate.

class QListView;
class QScrollArea;
class QWidget;

namespace tesmora::ui::kit {

// Frameless, resizing its widget to its width, no horizontal bar, nothing painted under the content.
QScrollArea* column_scroll_area(QWidget* parent);

// Scrolls by pixel, rows of their own heights laid out again on resize, hover tracked for the
// delegate, no selection, no focus, no horizontal bar and no background of its own.
void set_up_row_list(QListView& list);

} // namespace tesmora::ui::kit
