#pragma once
// Draws one row of the notes list: pin, title and time; the masked one-line preview; the folder and
// the task counter. Only the rows in view are drawn, and each one reports where it was drawn.

#include <QStyledItemDelegate>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::notes {

class NoteListModel;

class NoteRowDelegate : public QStyledItemDelegate
{
public:
    NoteRowDelegate(app::Tesmora& view, const NoteListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a row with or without its meta line, the wrapper's padding of the last row
    // included.
    static int row_height(bool meta, bool last);

private:
    app::Tesmora& view_;
    const NoteListModel& model_;
};

} // namespace tesmora::ui::notes
