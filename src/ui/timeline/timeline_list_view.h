#pragma once
// The timeline's virtual list. Rows are laid out in batches, so that switching to the timeline
// draws its first screen at once however many notes there are; a jump to a row far down lays out
// the rest first. Tab reaches it; the arrows go from card to card over the month headings, and
// Enter or Space opens the current card's note as its click does. A list hidden before its batched
// layout is done lays out nothing more while hidden: its rows are held back, and shown again it lays
// out at once as far as it stood and the rest in batches, its place and its current row as they were.

#include <QListView>

#include <optional>

namespace tesmora::ui::timeline {

class TimelineDelegate;
class TimelineModel;

class TimelineListView : public QListView
{
public:
    explicit TimelineListView(QWidget* parent = nullptr);

    void set_card_delegate(TimelineDelegate* delegate);
    void set_rows_model(TimelineModel* model);
    // Back to batched layout for a new row list.
    void restart_layout();
    // Lays out every row now and puts `row` at the top.
    void scroll_to_row(int row);
    TimelineDelegate* card_delegate() const { return delegate_; }
    // The row under `point`, also while a batched layout is under way.
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool laid_out_to_the_end() const;
    int row_at_top() const;
    int first_row_reaching(int y) const;
    void hold_rows_back(QTimerEvent* batch);
    void take_rows_back();

    TimelineDelegate* delegate_ = nullptr;
    TimelineModel* rows_ = nullptr;
    // Where the list stood when its rows were held back.
    struct Place
    {
        int scroll = 0;
        int top_row = 0;
        int current_row = -1;
    };
    std::optional<Place> held_at_;
};

} // namespace tesmora::ui::timeline
