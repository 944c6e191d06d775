#pragma once
// The virtual list of the notes: a QListView that lays out every row by its height but draws only
// the rows in view. Each paint starts the root view's list of row bounds afresh, and the rows drawn
// add theirs.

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    app::Tesmora& view_;
    int rows_painted_ = 0;
};

} // namespace tesmora::ui::notes
