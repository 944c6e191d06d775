/*
 * Measures and draws the rows of the notes list. A row's height comes from the model's stored meta
 * flag and the row's place, without looking up the note; painting fetches the note through the
 * model, turns it into display texts and stacks the title line, preview and meta line downwards.
 * Both use the same line heights and gaps, so a change to the layout has to be made in both.
 * Painting also appends the row's bounds to the root view's shared list, which NoteListView
 * empties before each paint.
 */
#include "ui/notes/note_row_delegate.h"

#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/notes/note_list_model.h"
#include "ui/notes/row_texts.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace tesmora::ui::notes {

using theme::PALETTE;

namespace {

constexpr int PAD_X = 12, PAD_Y = 9, GAP = 3, LAST_PADDING = 12, RADIUS = 10;

QFont font_px(int px, int weight = 400)
{
    QFont font(theme::theme().font_family);
    font.setPixelSize(px);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

const QFont& title_font()
{
    // Built at first use and then kept, as are the other fonts here, so the theme's family has to
    // be set before a row is measured or drawn.
    static const QFont font = font_px(14, 600);
    return font;
}
const QFont& time_font()
{
    static const QFont font = font_px(12);
    return font;
}
const QFont& preview_font()
{
    static const QFont font = font_px(13);
    return font;
}
const QFont& meta_font()
{
    static const QFont font = font_px(11);
    return font;
}

int title_line_height()
{
    // The 12 is the pin icon's size, so the line never gets shorter than the pin.
    return std::max({QFontMetrics(title_font()).height(), QFontMetrics(time_font()).height(), 12});
}

int preview_height()
{
    return QFontMetrics(preview_font()).height();
}

int meta_height()
{
    return std::max(QFontMetrics(meta_font()).height(), 11);
}

void draw_icon(QPainter* painter, std::string_view name, int size, const QColor& color, int x, int center_y)
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(x, center_y - size / 2, theme::icon_pixmap(name, size, color, dpr));
}

} // namespace

NoteRowDelegate::NoteRowDelegate(app::Tesmora& view, const NoteListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), view_(view), model_(model)
{
}

int NoteRowDelegate::row_height(bool meta, bool last)
{
    // Asked for every row at each layout of the list: the font metrics are read once.
    static const int plain = 2 * PAD_Y + title_line_height() + GAP + preview_height();
    // With title, preview and meta lines of 17, 16 and 13 px, a plain row is 18 + 17 + 3 + 16 =
    // 54, one with meta 70, and the same row in last place 82.
    static const int with_meta = plain + GAP + meta_height();
    return (meta ? with_meta : plain) + (last ? LAST_PADDING : 0);
}

QSize NoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {option.rect.width(), row_height(model_.row_has_meta(index.row()), model_.is_last(index.row()))};
}

void NoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const records::ListedNote* note = model_.note_at(index.row());
    // A row whose note is gone stays blank and adds no bounds, so the list's count of painted rows
    // leaves it out.
    if (!note) return;
    const bool selected = view_.editing.open_note_id && *view_.editing.open_note_id == note->id;
    const NoteRowValues row =
        note_row_values(*note, view_.lists().preview_of(*note), selected, records::now_millis());

    QRect rect = option.rect;
    // The last row's extra height is space below it: cut off here, it stays out of the bounds, the
    // background and the ring.
    if (model_.is_last(index.row())) rect.setBottom(rect.bottom() - LAST_PADDING);

    // The row's bounds in the window, for the shapes the drawer shows through its frosted base.
    if (const auto* list = qobject_cast<const QAbstractItemView*>(option.widget)) {
        const QPoint origin = list->viewport()->mapTo(list->window(), rect.topLeft());
        view_.list_views.row_bounds_cell->push_back({QRectF(QPointF(origin), QSizeF(rect.size())), selected});
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    std::optional<QColor> background;
    if (selected)
        background = PALETTE.control();
    else if (option.state & QStyle::State_MouseOver)
        background = PALETTE.hover();
    if (background) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), RADIUS, RADIUS);
        painter->fillPath(path, *background);
    }
    // The current row of the list that has the keyboard focus.
    if (option.state & QStyle::State_HasFocus) {
        QPainterPath ring;
        // The 2 px pen is centred on its path, so an inset of 1 keeps the whole stroke inside the
        // row.
        ring.addRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), RADIUS - 1, RADIUS - 1);
        painter->strokePath(ring, QPen(PALETTE.focus_ring(), 2));
    }

    const QRect inner = rect.adjusted(PAD_X, PAD_Y, -PAD_X, -PAD_Y);
    int y = inner.top();

    // Title line: pin, title, time at the right end.
    const int line_h = title_line_height();
    const int center = y + line_h / 2;
    int x = inner.left();
    if (row.pinned) {
        draw_icon(painter, "pin", 12, PALETTE.amber(), x, center);
        x += 12 + 6;
    }
    const QString time = QString::fromStdString(row.time);
    const QFontMetrics time_metrics(time_font());
    const int time_width = time_metrics.horizontalAdvance(time);
    painter->setFont(time_font());
    painter->setPen(PALETTE.muted_text());
    painter->drawText(QRect(inner.right() - time_width + 1, y, time_width, line_h),
                      Qt::AlignVCenter | Qt::AlignRight, time);
    // QRect::right() is the last pixel inside, hence the + 1. In a row 300 px wide at x 0, inner
    // runs from 12 to 287; a 40 px time takes 248 to 287, and an unpinned title gets 287 - 40 - 6
    // - 12 + 1 = 230 px, ending at 241, 6 px short of the time. A pin takes 18 px more from the
    // title.
    const int title_width = std::max(0, inner.right() - time_width - 6 - x + 1);
    painter->setFont(title_font());
    painter->setPen(PALETTE.text());
    painter->drawText(QRect(x, y, title_width, line_h), Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(title_font())
                          .elidedText(QString::fromStdString(row.title), Qt::ElideRight, title_width));
    y += line_h + GAP;

    // Preview.
    const int preview_h = preview_height();
    painter->setFont(preview_font());
    painter->setPen(PALETTE.dim_label());
    painter->drawText(QRect(inner.left(), y, inner.width(), preview_h), Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(preview_font())
                          .elidedText(QString::fromStdString(row.preview), Qt::ElideRight, inner.width()));
    y += preview_h + GAP;

    // Meta line: folder, tasks.
    if (row.has_meta()) {
        const int meta_h = meta_height();
        const int meta_center = y + meta_h / 2;
        const QFontMetrics meta_metrics(meta_font());
        painter->setFont(meta_font());
        painter->setPen(PALETTE.muted_text());
        x = inner.left();
        // Each item moves the shared x past itself, so the tasks follow the folder or start the
        // line without one. A folder text 40 px wide moves x by 15 + 40 + 10 = 65. A long folder
        // name is elided to the room left and can leave none for the tasks, whose width then stops
        // at 0.
        const auto item = [&](std::string_view icon_name, const QString& text) {
            draw_icon(painter, icon_name, 11, PALETTE.muted_text(), x, meta_center);
            x += 11 + 4;
            const int room = std::max(0, inner.right() - x + 1);
            const QString shown = meta_metrics.elidedText(text, Qt::ElideRight, room);
            painter->drawText(QRect(x, y, room, meta_h), Qt::AlignVCenter | Qt::AlignLeft, shown);
            x += meta_metrics.horizontalAdvance(shown) + 10;
        };
        if (!row.folder.empty()) item("folder", QString::fromStdString(row.folder));
        if (row.tasks_total > 0)
            item("square-check", QStringLiteral("%1/%2").arg(row.tasks_done).arg(row.tasks_total));
    }
    painter->restore();
}

} // namespace tesmora::ui::notes
