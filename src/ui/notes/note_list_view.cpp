#include "ui/notes/note_list_view.h"

#include "ui/app/tesmora.h"
#include "ui/kit/scrolling.h"

#include <QPaintEvent>
#include <QScrollBar>

namespace tesmora::ui::notes {

NoteListView::NoteListView(app::Tesmora& view, QWidget* parent) : QListView(parent), view_(view)
{
    setObjectName(QStringLiteral("liste-notes"));
    kit::set_up_row_list(*this);
    setLayoutMode(QListView::SinglePass);
    verticalScrollBar()->setSingleStep(20);
}

void NoteListView::paintEvent(QPaintEvent* event)
{
    view_.row_bounds_cell->clear();
    QListView::paintEvent(event);
    rows_painted_ = static_cast<int>(view_.row_bounds_cell->size());
}

} // namespace tesmora::ui::notes
