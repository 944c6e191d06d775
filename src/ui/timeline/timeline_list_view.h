#pragma once
// The timeline's virtual list. Rows are laid out in batches, so that switching to the timeline
// draws its first screen at once however many notes there are; a jump to a row far down lays out
// the rest first. Tab reaches it; the arrows go from card to card over the month headings, and
// Enter or Space opens the current card's note as its click does.

#include <QListView>

namespace tesmora::ui::timeline {

class TimelineDelegate;

class TimelineListView : public QListView
{
public:
    explicit TimelineListView(QWidget* parent = nullptr);

    void set_card_delegate(TimelineDelegate* delegate);
    // Back to batched layout for a new row list.
    void restart_layout();
    // Lays out every row now and puts `row` at the top.
    void scroll_to_row(int row);
    TimelineDelegate* card_delegate() const { return delegate_; }

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TimelineDelegate* delegate_ = nullptr;
};

} // namespace tesmora::ui::timeline
