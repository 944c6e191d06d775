#pragma once
// The virtual list of the notes: a QListView that lays out every row by its height but draws only
// the rows in view. Each paint starts the root view's list of row bounds afresh, and the rows drawn
// add theirs. Tab reaches it (on the open note's row, else the first); the arrows, Page Up and Down,
// Home and End move the current row, which the delegate rings, and Enter or Space opens its note
// (the list's activated signal).

#include <QListView>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::notes {

class NoteListView : public QListView
{
public:
    NoteListView(app::Tesmora& view, QWidget* parent = nullptr);

    // The number of rows the last paint drew.
    int rows_painted() const { return rows_painted_; }

    // Makes `row` the current row and shows it.
    void go_to_row(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    app::Tesmora& view_;
    int rows_painted_ = 0;
};

} // namespace tesmora::ui::notes
