#include "ui/notes/note_list_view.h"

#include "ui/app/tesmora.h"

#include <QPaintEvent>
#include <QScrollBar>

namespace tesmora::ui::notes {

NoteListView::NoteListView(app::Tesmora& view, QWidget* parent) : QListView(parent), view_(view)
{
    setObjectName(QStringLiteral("liste-notes"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setUniformItemSizes(false);
    setLayoutMode(QListView::SinglePass);
    setResizeMode(QListView::Adjust);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

void NoteListView::paintEvent(QPaintEvent* event)
{
    view_.row_bounds_cell->clear();
    QListView::paintEvent(event);
    rows_painted_ = static_cast<int>(view_.row_bounds_cell->size());
}

} // namespace tesmora::ui::notes
