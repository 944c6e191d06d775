#include "ui/notes/note_list_view.h"

#include "ui/app/tesmora.h"
#include "ui/kit/scrolling.h"
#include "ui/notes/note_list_model.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScrollBar>

namespace tesmora::ui::notes {

namespace {
constexpr int BATCH_ROWS = 1000;
}

NoteListView::NoteListView(app::Tesmora& view, QWidget* parent) : QListView(parent), view_(view)
{
    setObjectName(QStringLiteral("liste-notes"));
    kit::set_up_row_list(*this);
    // The rows are laid out a batch per turn of the event loop: the first batch, which holds every
    // row in view, at once, the rest of a long list after it, so that a change of the list (another
    // connection's write moves a note to the top) keeps the window busy for one batch at a time.
    setLayoutMode(QListView::Batched);
    setBatchSize(BATCH_ROWS);
    verticalScrollBar()->setSingleStep(20);
    // Tab reaches the list; a click opens a note and leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void NoteListView::go_to_row(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    const QModelIndex index = model()->index(row, 0);
    if (QItemSelectionModel* selection = selectionModel())
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
    viewport()->update();
}

void NoteListView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        if (!event->isAutoRepeat() && currentIndex().isValid()) Q_EMIT activated(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void NoteListView::focusInEvent(QFocusEvent* event)
{
    // Reached from the keyboard without a current row: the open note's row when it is listed.
    if (event->reason() != Qt::MouseFocusReason && !currentIndex().isValid() && model() &&
        view_.editing.open_note_id) {
        const QString open = QString::fromStdString(*view_.editing.open_note_id);
        for (int row = 0; row < model()->rowCount(); ++row) {
            if (model()->index(row, 0).data(NoteListModel::NoteIdRole).toString() == open) {
                go_to_row(row);
                break;
            }
        }
    }
    QListView::focusInEvent(event);
}

void NoteListView::paintEvent(QPaintEvent* event)
{
    view_.list_views.row_bounds_cell->clear();
    QListView::paintEvent(event);
    rows_painted_ = static_cast<int>(view_.list_views.row_bounds_cell->size());
}

} // namespace tesmora::ui::notes
