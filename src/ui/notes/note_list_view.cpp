#include "ui/notes/note_list_view.h"

#include "ui/app/tesmora.h"
#include "ui/kit/scrolling.h"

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
}

void NoteListView::paintEvent(QPaintEvent* event)
{
    view_.row_bounds_cell->clear();
    QListView::paintEvent(event);
    rows_painted_ = static_cast<int>(view_.row_bounds_cell->size());
}

} // namespace tesmora::ui::notes
