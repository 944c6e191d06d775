#pragma once
// The scrolling surfaces the screens share: a column that scrolls vertically over the window's own
// background, a list view of variable-height rows drawn by a delegate, and the thin bar that both
// show over their right edge instead of Qt's own scroll bar.

#include <QWidget>
#include <Qt>

class QAbstractScrollArea;
class QListView;
class QScrollArea;
class QScrollBar;

namespace tesmora::ui::kit {

// The element id of a painted row, for item models whose rows are elements ("note-3", "carte-5").
inline constexpr int ELEMENT_ID_ROLE = Qt::UserRole + 2;

// Frameless, resizing its widget to its width, no horizontal bar, nothing painted under the content,
// no keyboard focus (the window's keys are not the column's), and the overlay bar.
QScrollArea* column_scroll_area(QWidget* parent);

// Puts `content` into the scroll area: QScrollArea::setWidget turns the widget's background fill on,
// which would paint the window colour over the frame; here nothing is painted under the content.
void set_column_content(QScrollArea& scroll, QWidget* content);

// Scrolls by pixel, rows of their own heights laid out again on resize, hover tracked for the
// delegate, no selection, no focus, no horizontal bar, no background of its own, the overlay bar; its
// rows are read as list items (accessible.h).
void set_up_row_list(QListView& list);

// A thin bar over the right edge of a scroll area's viewport, in place of its own vertical scroll
// bar: shown only while there is more to scroll than the viewport shows, taking no room from the
// content (the rows never move for it). It drives the area's own (hidden) scroll bar, so the wheel,
// the keys and programmatic scrolling go on working.
class OverlayScrollBar : public QWidget
{
    Q_OBJECT
public:
    explicit OverlayScrollBar(QAbstractScrollArea& area);

    // The thumb's rectangle in the bar's coordinates; empty while there is nothing to scroll.
    QRect thumb() const;

    // How far the bar's right edge lies in from the viewport's: a list whose rows keep a margin
    // of their own puts the bar over the right edge of what the rows draw, not in the margin.
    void set_right_inset(int pixels);

    static constexpr int WIDTH = 10; // the bar's own width, the thumb is narrower
    static constexpr int THUMB = 6;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();
    int value_at(int thumb_top) const;

    QAbstractScrollArea& area_;
    QScrollBar& bar_;
    int right_inset_ = 0;
    bool hovered_ = false;
    // While the thumb is dragged: where it was grabbed, from the thumb's top.
    int grab_ = -1;
};

// Gives `area` the overlay bar; its own vertical scroll bar is no longer shown.
OverlayScrollBar* add_overlay_scroll_bar(QAbstractScrollArea& area);

} // namespace tesmora::ui::kit
