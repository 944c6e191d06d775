/*
 * Measures, draws and takes clicks on the timeline's rows, which are month headings or notes with
 * a card and sometimes a day label. sizeHint works out a row's height; paint and editorEvent get
 * the row's rectangle back and find the card in it through card_rect. card_geometry places texts
 * and pictures for measuring and drawing alike, so both follow a change made there; paint runs it
 * afresh, while card_height keeps its results in heights_. set_layout changes the padding and the
 * width mode that these steps read, and leaves it to its caller to have the rows laid out again.
 */
#include "ui/timeline/timeline_delegate.h"

#include "ui/app/tesmora.h"
#include "ui/lists/counts.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"
#include "ui/timeline/card_values.h"
#include "ui/timeline/timeline_model.h"
#include "ui/timeline/timeline_rows.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

namespace tesmora::ui::timeline {

using lists::TimelineRow;
using theme::PALETTE;

namespace {

// In the wide layout the first four add up to 120 + 18 + 2 + 18 = 158 px to the left of the card.
// sizeHint subtracts that sum from the width and card_rect adds it to the left edge, so the two
// must use the same terms.
constexpr int DAY_COLUMN = 120, DAY_GAP = 18, RULE = 2, CARD_COLUMN_PAD = 18, ROW_BOTTOM = 10;
constexpr int CARD_PAD = 14, CARD_RADIUS = 12, CARD_GAP = 14;
constexpr int THUMB_W = 84, THUMB_H = 64, THUMB_GAP = 6, THUMB_RADIUS = 8;
constexpr int TEXT_GAP = 4, HEADER_GAP = 8, META_GAP = 8, META_TOP = 4;
constexpr int MONTH_TOP = 26, MONTH_BOTTOM = 14, NARROW_DAY_GAP = 6, DAY_TOP = 10;

QFont font_px(int px, int weight = 400)
{
    QFont font(theme::theme().font_family);
    font.setPixelSize(px);
    font.setWeight(weight >= 700 ? QFont::Bold : weight >= 600 ? QFont::DemiBold : QFont::Normal);
    return font;
}

struct Fonts
{
    QFont month = font_px(22, 700);
    QFont title = font_px(15, 600);
    QFont time = font_px(12);
    QFont preview = font_px(13);
    QFont meta = font_px(11);
    QFont day = font_px(13);
};

const Fonts& fonts()
{
    // Built at the first call and kept, so measuring and drawing use identical fonts without
    // making them for each row.
    static const Fonts f;
    return f;
}

int line_height(const QFont& font)
{
    return QFontMetrics(font).height();
}

// The day label of the wide layout, wrapped to the day column.
int day_label_height(const QString& text)
{
    // The height of 100000 is only room enough for the text, so that the column's width alone
    // decides where it wraps.
    return QFontMetrics(fonts().day)
        .boundingRect(QRect(0, 0, DAY_COLUMN, 100000), Qt::AlignLeft | Qt::TextWordWrap, text)
        .height();
}

int top_padding(int row, bool narrow)
{
    // Extra space above the first row only. sizeHint, paint and card_rect all add it; leaving it
    // out of one would shift the card against its row.
    return row == 0 ? (narrow ? 16 : 24) : 0;
}

// Draws `picture` scaled to cover `box` (cropped, proportions kept) inside rounded corners.
void draw_cover(QPainter* painter, const QImage& picture, const QRectF& box, qreal radius)
{
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
    // The larger ratio makes the picture cover the box both ways. A 400 x 200 picture in 84 x 64
    // has ratios 0.21 and 0.32; with 0.32 the part shown is 262.5 x 200, starting 68.75 from the
    // left.
    const qreal scale = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF shown(box.width() / scale, box.height() / scale);
    const QRectF source((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    // Saving and restoring confines the clip to this picture; otherwise the next one would be
    // drawn inside the wrong box.
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter->setClipPath(clip);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, picture, source);
    painter->restore();
}

// The text as it fits `width`: whole when its advance fits (elidedText measures a little wider than
// horizontalAdvance and would cut texts that were laid out to fit exactly), else cut with "…".
QString fitted(const QFontMetrics& metrics, const QString& text, int width)
{
    if (metrics.horizontalAdvance(text) <= width) return text;
    return metrics.elidedText(text, Qt::ElideRight, width);
}

// The meta line's items in order: text and colour.
std::vector<std::pair<QString, QColor>> meta_items(const CardValues& values)
{
    std::vector<std::pair<QString, QColor>> items;
    items.reserve(values.hashtags.size() + 3);
    for (const auto& tag : values.hashtags)
        items.emplace_back(QString::fromStdString("#" + tag), PALETTE.orange());
    if (!values.folder.empty())
        items.emplace_back(QString::fromStdString(values.folder), PALETTE.muted_text());
    if (values.tasks_total > 0)
        items.emplace_back(QString::fromStdString(card_tasks_text(values)), PALETTE.green());
    // Added even for 0 words, so the meta line has at least one item.
    items.emplace_back(QString::fromStdString(card_words_text(values)), PALETTE.muted_text());
    return items;
}

} // namespace

// Positions relative to the card's top-left corner.
struct TimelineDelegate::CardGeometry
{
    int height = 0;
    int text_width = 0;
    QRect title;
    QRect time;
    // One box per preview line counted in the values, whether or not its text is at hand.
    std::vector<QRect> preview;
    // One box per entry of meta_items, in the same order; paint pairs them by index.
    std::vector<QRect> meta;
    // Top-left corner of the first picture; of use only when there are photos.
    QPoint thumbs;
};

TimelineDelegate::TimelineDelegate(app::Tesmora& view, const TimelineModel& model, QObject* parent)
    : QStyledItemDelegate(parent), view_(view), model_(model)
{
}

bool TimelineDelegate::set_layout(int side_padding, bool narrow)
{
    // False tells the caller that nothing changed and the row heights still hold.
    if (side_padding == side_padding_ && narrow == narrow_) return false;
    side_padding_ = side_padding;
    narrow_ = narrow;
    return true;
}

int TimelineDelegate::row_width(const QStyleOptionViewItem& option) const
{
    // In an item view the viewport's width counts, whatever rectangle the option carries; the
    // rectangle serves only without such a view.
    if (const auto* list = qobject_cast<const QAbstractItemView*>(option.widget))
        return list->viewport()->width();
    return option.rect.width();
}

TimelineDelegate::CardGeometry TimelineDelegate::card_geometry(const CardValues& values, int card_width,
                                                               int photos) const
{
    const Fonts& f = fonts();
    CardGeometry g;
    // A card 400 wide has 372 inside its padding. Two photos take 2 * 84 + 6 = 174 and the gap 14,
    // which leaves 184 for the text; in a card too narrow for its photos the text width stops at
    // 0.
    const int content = std::max(0, card_width - 2 * CARD_PAD);
    const int thumbs_width = photos > 0 ? photos * THUMB_W + (photos - 1) * THUMB_GAP : 0;
    g.text_width = std::max(0, photos > 0 ? content - thumbs_width - CARD_GAP : content);

    // Header: the title wraps beside the time.
    const QString time = QString::fromStdString(values.time);
    const int time_width = QFontMetrics(f.time).horizontalAdvance(time);
    // At least 1, so the title is wrapped to a positive width even when the time leaves no room.
    const int title_room = std::max(1, g.text_width - time_width - HEADER_GAP);
    const QRect title_box =
        QFontMetrics(f.title).boundingRect(QRect(0, 0, title_room, 100000), Qt::TextWordWrap | Qt::AlignLeft,
                                           QString::fromStdString(values.title));
    // The width the wrapped title really takes, so the time stands right after its longest line
    // instead of at the card's edge.
    const int title_w = std::min(title_room, title_box.width());
    const int header_h = std::max(title_box.height(), line_height(f.time));
    int y = CARD_PAD;
    // The box keeps the full width the title was wrapped to; narrowing it to the measured width
    // could make the drawn text break differently.
    g.title = QRect(CARD_PAD, y, title_room, header_h);
    g.time = QRect(CARD_PAD + title_w + HEADER_GAP, y, time_width, header_h);
    y += header_h;

    const int preview_h = line_height(f.preview);
    for (std::size_t i = 0; i < values.preview_lines; ++i) {
        y += TEXT_GAP;
        g.preview.emplace_back(CARD_PAD, y, g.text_width, preview_h);
        y += preview_h;
    }

    // Meta line: wraps onto further lines, gap 8 both ways.
    y += TEXT_GAP + META_TOP;
    const QFontMetrics meta_metrics(f.meta);
    const int meta_h = line_height(f.meta);
    int x = 0;
    for (const auto& [text, color] : meta_items(values)) {
        const int w = std::min(g.text_width, meta_metrics.horizontalAdvance(text));
        // The first item of a line never wraps, as it is already limited to the text width. In 184
        // px, items of 100, 70 and 60 start at 0 and 108, and the third, which would end at 246,
        // goes to the next line.
        if (x > 0 && x + w > g.text_width) {
            x = 0;
            y += meta_h + META_GAP;
        }
        g.meta.emplace_back(CARD_PAD + x, y, w, meta_h);
        x += w + META_GAP;
    }
    y += meta_h;

    const int text_h = y - CARD_PAD;
    // Beside photos a short text still leaves a card 64 + 28 = 92 px high.
    const int inner_h = std::max(text_h, photos > 0 ? THUMB_H : 0);
    g.height = inner_h + 2 * CARD_PAD;
    g.thumbs = QPoint(CARD_PAD + g.text_width + CARD_GAP, CARD_PAD);
    return g;
}

int TimelineDelegate::card_height(const records::ListedNote& note, int card_width, int photos) const
{
    // The entry is found by rowid; the hash of the id tells whether the same note still holds that
    // rowid.
    const auto id_hash = static_cast<uint32_t>(std::hash<std::string_view>{}(note.id));
    const auto width = static_cast<uint16_t>(std::clamp(card_width, 0, 0xFFFF));
    const bool english = theme::is_english();
    KeptHeight& kept = heights_[note.rowid];
    // Any input that differs forces a new measurement. The language is among them because the
    // words of the meta line, and the title of an untitled note, change width with it. A real
    // height is at least 28 from the padding alone, so 0 can stand for an entry not yet measured.
    if (kept.id_hash != id_hash || kept.modified != note.modified || kept.body_size != note.body_size ||
        kept.card_width != width || kept.photos != photos || kept.english != english || kept.height == 0) {
        kept = KeptHeight{note.modified,  id_hash,
                          note.body_size, card_geometry(card_values(note), card_width, photos).height,
                          width,          static_cast<uint8_t>(photos),
                          english};
    }
    // Copied out first, because clearing the map below would leave the reference dangling. With
    // 500 notes that happens beyond 2024 entries, after which heights are simply measured again on
    // demand.
    const int height = kept.height;
    // The heights of notes gone since stay until there are more of them than notes.
    if (heights_.size() > 2 * view_.lists().notes().size() + 1024) heights_.clear();
    return height;
}

QRect TimelineDelegate::card_rect(const QRect& row_rect, const QModelIndex& index) const
{
    const records::ListedNote* note = model_.note_at(index.row());
    // A month row has no card; the empty rectangle contains no point, so a click there matches
    // nothing.
    if (!note) return {};
    const auto& row = std::get<TimelineRow::NoteRow>(model_.row_at(index.row())->value);
    const int top = row_rect.top() + top_padding(index.row(), narrow_);
    const int left = row_rect.left() + side_padding_;
    // QRect's right edge is inclusive, and so are the corners built from it here. A wide row of
    // 800 px with padding 24 thus gives a card of 800 - 48 - 158 = 594, the width sizeHint
    // measured with.
    const int right = row_rect.right() - side_padding_;
    if (narrow_) {
        // The same height that sizeHint adds for a narrow row with a day label; the two must stay
        // equal or the card would lose part of its room.
        const int day_h = row.day ? line_height(fonts().day) + NARROW_DAY_GAP : 0;
        return QRect(QPoint(left, top + day_h), QPoint(right, row_rect.bottom() - ROW_BOTTOM));
    }
    const int card_left = left + DAY_COLUMN + DAY_GAP + RULE + CARD_COLUMN_PAD;
    return QRect(QPoint(card_left, top), QPoint(right, row_rect.bottom() - ROW_BOTTOM));
}

QSize TimelineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = row_width(option);
    const int top = top_padding(index.row(), narrow_);
    const TimelineRow* row = model_.row_at(index.row());
    if (!row) return {width, 0};
    if (std::holds_alternative<TimelineRow::Month>(row->value)) {
        // A month in the first row has only the top padding above it; later ones get MONTH_TOP
        // instead.
        return {width, top + (index.row() == 0 ? 0 : MONTH_TOP) + line_height(fonts().month) + MONTH_BOTTOM};
    }
    const records::ListedNote* note = model_.note_at(index.row());
    if (!note) return {width, 0};
    const auto& note_row = std::get<TimelineRow::NoteRow>(row->value);
    const auto images = view_.lists().images_by_note().find(note->id);
    // Counts the photos listed for the note, at most four, without loading any of them.
    const int photos = images == view_.lists().images_by_note().end()
                           ? 0
                           : int(std::min(images->second.size(), CARD_PHOTOS));
    int card_width = width - 2 * side_padding_;
    if (!narrow_) card_width -= DAY_COLUMN + DAY_GAP + RULE + CARD_COLUMN_PAD;
    const int card_h = card_height(*note, card_width, photos);
    int height = top + card_h + ROW_BOTTOM;
    if (narrow_ && note_row.day) height += line_height(fonts().day) + NARROW_DAY_GAP;
    if (!narrow_ && note_row.day) {
        const QString day = QString::fromStdString(lists::relative_day_label(day_date(*note_row.day)));
        // In the wide layout the label stands beside the card, so the taller of the two decides.
        // When it is the label, card_rect stretches the card down to the row's lower margin.
        height = std::max(height, top + DAY_TOP + day_label_height(day) + ROW_BOTTOM);
    }
    return {width, height};
}

void TimelineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const TimelineRow* row = model_.row_at(index.row());
    if (!row) return;
    const Fonts& f = fonts();
    const QRect rect = option.rect;
    const int top = rect.top() + top_padding(index.row(), narrow_);
    const int left = rect.left() + side_padding_;
    const int right = rect.right() - side_padding_;

    // Each return from here on must restore the painter first, since the view goes on to use it
    // for other rows.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (const auto* month = std::get_if<TimelineRow::Month>(&row->value)) {
        const int y = top + (index.row() == 0 ? 0 : MONTH_TOP);
        painter->setFont(f.month);
        painter->setPen(PALETTE.text());
        painter->drawText(QRect(left, y, std::max(0, right - left + 1), line_height(f.month)),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          QString::fromStdString(month_label(month->year, month->month)));
        painter->restore();
        return;
    }

    const records::ListedNote* note = model_.note_at(index.row());
    if (!note) {
        painter->restore();
        return;
    }
    const auto& note_row = std::get<TimelineRow::NoteRow>(row->value);
    const QString day_text =
        note_row.day ? QString::fromStdString(lists::relative_day_label(day_date(*note_row.day))) : QString();
    const QRect card = card_rect(rect, index);

    painter->setFont(f.day);
    painter->setPen(PALETTE.muted_text());
    if (narrow_) {
        if (note_row.day) {
            painter->drawText(QRect(left, top, std::max(0, right - left + 1), line_height(f.day)),
                              Qt::AlignLeft | Qt::AlignVCenter, day_text);
        }
    } else {
        if (note_row.day) {
            // A date longer than the column goes on under itself rather than being cut.
            painter->drawText(QRect(left, top + DAY_TOP, DAY_COLUMN, day_label_height(day_text)),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, day_text);
        }
        // One rule per row from its top to its bottom: consecutive rows join into one line.
        painter->fillRect(QRect(left + DAY_COLUMN + DAY_GAP, rect.top(), RULE, rect.height()),
                          PALETTE.line());
    }

    // The pictures of the first four photos that can be read, at the size they are drawn.
    std::vector<std::shared_ptr<const QImage>> pictures;
    if (auto images = view_.lists().images_by_note().find(note->id);
        images != view_.lists().images_by_note().end()) {
        // Rounded up so that the pictures are not a pixel short at fractional ratios: at 1.1 the
        // size asked for is 93 x 71.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize shown(int(std::ceil(THUMB_W * dpr)), int(std::ceil(THUMB_H * dpr)));
        const std::size_t n = std::min(images->second.size(), CARD_PHOTOS);
        for (std::size_t i = 0; i < n; ++i) {
            // A photo without a picture is skipped and the next ones move up into its place.
            if (auto picture = view_.cached_image(images->second[i], shown))
                pictures.push_back(std::move(picture));
        }
    }

    const CardValues values = card_values(*note);
    // Laid out with the pictures at hand, which may be fewer than sizeHint counted. The text then
    // gets their width, while the row keeps the height it was measured with.
    const CardGeometry g = card_geometry(values, card.width(), int(pictures.size()));
    bool hovered = false;
    if (const auto* list = qobject_cast<const QAbstractItemView*>(option.widget)) {
        // The view's hover state covers the whole row; the pointer's position narrows it to the
        // card, so pointing at the day label does not light the card up.
        hovered = (option.state & QStyle::State_MouseOver) &&
                  card.contains(list->viewport()->mapFromGlobal(QCursor::pos()));
    }
    QPainterPath card_path;
    card_path.addRoundedRect(QRectF(card), CARD_RADIUS, CARD_RADIUS);
    painter->fillPath(card_path, hovered ? PALETTE.control() : PALETTE.card_surface());
    // The current card of the list that has the keyboard focus.
    if (option.state & QStyle::State_HasFocus) {
        // The 2 px pen reaches 1 px to each side of its path, so a path moved in by 1 keeps the
        // ring inside the card, and the radius shrinks by 1 to stay parallel to the corner.
        QPainterPath ring;
        ring.addRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), CARD_RADIUS - 1, CARD_RADIUS - 1);
        painter->strokePath(ring, QPen(PALETTE.focus_ring(), 2));
    }

    const QPoint origin = card.topLeft();
    painter->setFont(f.title);
    painter->setPen(PALETTE.text());
    // Font, width and wrapping are those card_geometry measured with, so the lines break where the
    // height expects them.
    painter->drawText(g.title.translated(origin), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(values.title));
    painter->setFont(f.time);
    painter->setPen(PALETTE.muted_text());
    painter->drawText(g.time.translated(origin), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(values.time));

    painter->setFont(f.preview);
    painter->setPen(PALETTE.dim_label());
    const QFontMetrics preview_metrics(f.preview);
    // Only drawing fetches the preview's text; measuring needs no more than the number of lines.
    // As that number and the lines come separately, the loop stops at the shorter of the two.
    const std::vector<std::string>& preview = view_.lists().preview_of(*note).card_lines;
    for (std::size_t i = 0; i < g.preview.size() && i < preview.size(); ++i) {
        const QRect box = g.preview[i].translated(origin);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          fitted(preview_metrics, QString::fromStdString(preview[i]), box.width()));
    }

    painter->setFont(f.meta);
    const QFontMetrics meta_metrics(f.meta);
    // Made from the same values as in card_geometry, so item i belongs to box i.
    const auto items = meta_items(values);
    for (std::size_t i = 0; i < items.size() && i < g.meta.size(); ++i) {
        const QRect box = g.meta[i].translated(origin);
        painter->setPen(items[i].second);
        painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          fitted(meta_metrics, items[i].first, box.width()));
    }

    QPoint thumb = g.thumbs + origin;
    for (const auto& picture : pictures) {
        draw_cover(painter, *picture, QRectF(thumb, QSizeF(THUMB_W, THUMB_H)), THUMB_RADIUS);
        // Each picture starts 84 + 6 = 90 px to the right of the one before.
        thumb.rx() += THUMB_W + THUMB_GAP;
    }
    painter->restore();
}

bool TimelineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a left-button release on the card itself opens the way to card_clicked, and true
        // marks the event as handled. Releases on the day label, the rule or the margins, like all
        // other events, go to the base class.
        if (mouse->button() == Qt::LeftButton &&
            card_rect(option.rect, index).contains(mouse->position().toPoint())) {
            Q_EMIT card_clicked(index.data(TimelineModel::NoteIdRole).toString());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace tesmora::ui::timeline
