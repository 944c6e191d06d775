/*
 * Lists the trashed notes while making widgets only for the positions near the viewport. refresh()
 * compares a key of everything shown and, when it differs, rebuilds the header, places the rows
 * and moves the focus to or from a question. Scrolling and resizing skip that key and go straight
 * to place_rows(), which turns the scroll offset into a range of positions. Buttons change nothing
 * here themselves: they call the application, and the new state comes back through refresh().
 */
#include "ui/trash/trash_screen.h"

#include "analysis/unicode.h"
#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/focus_order.h"
#include "ui/kit/labels.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/scrolling.h"
#include "ui/notes/row_texts.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"
#include "ui/trash/trash_texts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <utility>

namespace tesmora::ui::trash {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;
using theme::qtr;

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Finding nothing is a normal answer: the note a question was about has left the list once it is
// purged, and refresh() then leaves the focus alone.
std::optional<std::size_t> index_in(const std::vector<records::ListedNote>& notes, const std::string& id)
{
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].id == id) return i;
    }
    return std::nullopt;
}

// Rows made above and below those in view: the keyboard's next stop is there before the list
// scrolls to it.
constexpr std::size_t ROWS_AROUND = 3;
// A row's height until one was measured.
constexpr int ROW_HEIGHT_GUESS = 80;
// Serves both as the layout's spacing and as part of pitch(). The two must agree, or the margins
// that replace the rows not made would drift from the rows' real places.
constexpr int ROW_GAP = 8;
constexpr int LIST_BOTTOM = 24;

// The element ids of a row and of its buttons end in its position: "-{was}" becomes "-{now}".
void move_element_ids(QWidget& row, std::size_t was, std::size_t now)
{
    // The dash belongs to the suffix, so that position 1 matches "purger-1" but not "purger-11".
    const QString from = QStringLiteral("-%1").arg(was);
    const QString to = QStringLiteral("-%1").arg(now);
    const auto rename = [&](QWidget& widget) {
        QString name = widget.objectName();
        if (!name.endsWith(from)) return;
        name.chop(from.size());
        widget.setObjectName(name + to);
    };
    rename(row);
    // The search goes through all descendants, so buttons nested in the row's layouts are renamed
    // with it.
    for (QWidget* child : row.findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty()) rename(*child);
    }
}

} // namespace

TrashScreen::TrashScreen(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    setObjectName(QStringLiteral("ecran-corbeille"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_widget_ = new QWidget(this);
    header_ = new QHBoxLayout(header_widget_);
    header_->setContentsMargins(28, 22, 28, 14);
    header_->setSpacing(12);
    column->addWidget(header_widget_);

    scroll_ = kit::column_scroll_area(this);
    list_ = new QWidget(scroll_);
    list_->setObjectName(QStringLiteral("corbeille"));
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(28, 0, 28, LIST_BOTTOM);
    list_layout_->setSpacing(ROW_GAP);
    // The stretch stays behind the rows and takes the spare height, so that a short list keeps to
    // the top.
    list_layout_->addStretch(1);
    kit::set_column_content(*scroll_, list_);
    column->addWidget(scroll_, 1);
    // The rows that come into view are made as they come.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_rows(); });
    // A taller viewport has room for more rows without the scroll bar having to move, so its
    // resizes are watched too.
    scroll_->viewport()->installEventFilter(this);
}

QSize TrashScreen::minimumSizeHint() const
{
    // A minimum width of 0 lets the window become narrower than the header's texts and buttons ask
    // for; the height keeps its usual minimum.
    return {0, Screen::minimumSizeHint().height()};
}

bool TrashScreen::eventFilter(QObject* watched, QEvent* event)
{
    // shown_ is empty only until the first refresh(), since its key always holds separators. A
    // resize before that places nothing.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && !shown_.empty()) place_rows();
    // The event is passed on, so the viewport still handles its own resize.
    return Screen::eventFilter(watched, event);
}

void TrashScreen::refresh()
{
    Tesmora& v = view();
    // The trash as of the last reload, which every change of it is followed by. Rebuilding on
    // every refresh would drop the pointer's hover and a pressed button each second.
    const std::vector<records::ListedNote>& notes = v.lists().trashed_notes();
    // Whatever the header or the rows draw from must have its part in this key; a change that is
    // missing from it would stay unseen until the next reload.
    std::string shown = fmt::format("{}|{}|{}|{}", v.lists().generation(), theme::is_english(),
                                    v.shown.confirm_empty_trash, v.shown.pending_purge_id.value_or(""));
    if (shown == shown_) return;
    shown_ = std::move(shown);
    // Read before anything is rebuilt, because the focused button may be among the widgets
    // replaced below.
    QWidget* focused = QApplication::focusWidget();
    const bool had_focus = focused && isAncestorOf(focused);
    rebuild_header(notes.size());
    place_rows();
    // A question that opens has the focus on its answer; when it is cancelled the focus goes back to
    // the button that asked it. (After an answer, the focus goes by the rows' own rule.)
    const std::optional<std::string>& purge = v.shown.pending_purge_id;
    QString to;
    // Two optionals that differ cannot both be empty, so asked_purge_ holds an id whenever purge
    // does not. For the note at position 4, opening the question looks for "purger-oui-4" and
    // cancelling it looks for "purger-4".
    if (purge != asked_purge_) {
        if (const auto index = index_in(notes, purge ? *purge : *asked_purge_))
            to = kit::indexed_id(purge ? "purger-oui" : "purger", *index);
    } else if (v.shown.confirm_empty_trash != asked_empty_ && !notes.empty()) {
        to = v.shown.confirm_empty_trash ? QStringLiteral("vider-oui") : QStringLiteral("vider");
    }
    // Remembered even when the focus stays where it is, so that each opening or closing of a
    // question is acted on once.
    asked_purge_ = purge;
    asked_empty_ = v.shown.confirm_empty_trash;
    // Focus that was outside this screen is not pulled into it.
    if (!had_focus || to.isEmpty()) return;
    // The row may lie outside the range made now, in which case there is no such control to find.
    if (auto* control = findChild<QWidget*>(to); control && control->isVisible()) kit::give_focus(*control);
}

void TrashScreen::rebuild_header(std::size_t count)
{
    Tesmora& v = view();
    const QString counted = qs(fmt::format("{} note(s)", count));
    // A note that comes or goes changes the count's text; the question that empties the trash
    // names the count and is made again.
    const bool confirm = v.shown.confirm_empty_trash;
    // Without a question only "some or none" counts: going from 5 notes to 4 gives 1 both times
    // and just the label's text changes. With the question open the key goes from 5 to 4 and the
    // header is made again.
    std::string shown =
        fmt::format("{}|{}|{}", confirm ? count : std::size_t(count > 0), theme::is_english(), confirm);
    if (shown == header_shown_) {
        // count_label_ is set by now: header_shown_ starts empty, which no key equals, so the
        // first call always builds the header.
        if (count_label_->text() != counted) count_label_->setText(counted);
        return;
    }
    header_shown_ = std::move(shown);
    kit::clear_layout(header_);
    header_->addWidget(kit::text_label(qtr("Corbeille", "Trash"), 24, PALETTE.text(), 700, header_widget_));
    count_label_ = kit::text_label(counted, 13, PALETTE.muted_text(), 400, header_widget_);
    header_->addWidget(count_label_);
    header_->addStretch(1);
    // With no notes neither branch runs, and the header is left with its title and count.
    if (count > 0 && !v.shown.confirm_empty_trash) {
        kit::Box* empty =
            kit::text_button("vider", qtr("Vider la corbeille", "Empty trash"), false, header_widget_);
        app::on_click(empty, v, [](Tesmora& t) { t.on_ask_empty_trash(); });
        header_->addWidget(empty);
    } else if (count > 0) {
        header_->addWidget(
            kit::text_label(qs(theme::tr_owned(fmt::format("Supprimer {} note(s) pour toujours?", count),
                                               fmt::format("Delete {} note(s) forever?", count))),
                            13, PALETTE.red(), 400, header_widget_));
        kit::Box* yes = kit::text_button("vider-oui", qtr("Vider", "Empty"), false, header_widget_);
        kit::set_text_color(yes->findChild<QLabel*>(), PALETTE.red());
        app::on_click(yes, v, [](Tesmora& t) { t.on_empty_trash(); });
        header_->addWidget(yes);
        kit::Box* no = kit::text_button("vider-non", qtr("Annuler", "Cancel"), false, header_widget_);
        app::on_click(no, v, [](Tesmora& t) { t.on_cancel_empty_trash(); });
        header_->addWidget(no);
    }
    kit::show_widgets(header_);
}

void TrashScreen::keyPressEvent(QKeyEvent* event)
{
    Tesmora& v = view();
    // One press closes one question, the purge before the emptying. Which one is decided when the
    // closure runs, from the state at that moment.
    if (event->key() == Qt::Key_Escape && (v.shown.pending_purge_id || v.shown.confirm_empty_trash)) {
        event->accept();
        app::update_view(app::WeakView(&v), [](Tesmora& t) {
            if (t.shown.pending_purge_id)
                t.on_cancel_purge_note();
            else
                t.on_cancel_empty_trash();
        });
        return;
    }
    Screen::keyPressEvent(event);
}

int TrashScreen::pitch() const
{
    // Before a measurement this is 80 + 8 = 88 pixels; with a measured height of 92 it is 100.
    return (row_height_ > 0 ? row_height_ : ROW_HEIGHT_GUESS) + ROW_GAP;
}

// Works out which positions are near the viewport, brings rows_ to exactly those, and lets the
// layout's margins stand for all the others. Setting the margins can move the scroll bar, whose
// signal calls this method again, hence the two flags.
void TrashScreen::place_rows()
{
    if (placing_) {
        // The scroll bar moved by the margins set meanwhile: placed again after this pass.
        place_again_ = true;
        return;
    }
    placing_ = true;
    Tesmora& v = view();
    const std::vector<records::ListedNote>& notes = v.lists().trashed_notes();
    const std::size_t n = notes.size();
    show_empty_state(n == 0);
    // A second pass when the first measured a row of another height than it placed the rows by.
    for (int pass = 0; pass < 2; ++pass) {
        const int step = pitch();
        const int top = std::max(0, scroll_->verticalScrollBar()->value());
        // The 2 extra rows cover those cut by the upper and lower edge. With a step of 88, a
        // viewport of 600 and an offset of 880, in_view is 6 + 2 = 8 and from is 10; in a list of
        // 1000 the rows 7 to 20 are made, under a top margin of 7 * 88 = 616.
        const std::size_t in_view = std::size_t(std::max(scroll_->viewport()->height(), step) / step) + 2;
        const std::size_t from = std::size_t(top / step);
        const std::size_t last = std::min(n, from + in_view + ROWS_AROUND);
        std::size_t first = from > ROWS_AROUND ? from - ROWS_AROUND : 0;
        // The list may have shrunk while the scroll bar still stands far down. With 20 notes left,
        // in_view 8 and from at 40, last is 20 and first would be 37; it becomes 20 - 8 - 3 = 9,
        // so the end of the list is shown.
        if (first >= last) first = last > in_view + ROWS_AROUND ? last - in_view - ROWS_AROUND : 0;
        first_ = first;

        rows_.restart();
        // The previews of the whole range are read in one call, before build_row() asks for each
        // of them.
        if (last > first) v.lists().read_previews(std::span(notes).subspan(first, last - first));
        const bool english = theme::is_english();
        const auto drop = [](kit::Box* row) { kit::discard(row); };
        for (std::size_t i = first; i < last; ++i) {
            const records::ListedNote& note = notes[i];
            // Holds what decides a row's appearance. The preview's text is not part of it, but a
            // new modified time or body size makes the looks differ.
            RowLook look{i,
                         note.title,
                         note.modified,
                         note.body_size,
                         note.confirmed,
                         v.shown.pending_purge_id == note.id,
                         english};
            rows_.put(
                note.id, std::move(look), [&](const RowLook& made) { return build_row(note, made); },
                [](kit::Box& row, const RowLook& was, const RowLook& now) {
                    // With the position made equal, any remaining difference means that the widget
                    // no longer fits, and false says so. When a note above leaves the list, the
                    // row at 5 only becomes the row at 4: its ids are renamed and the widget
                    // stays.
                    RowLook moved = was;
                    moved.index = now.index;
                    if (!(moved == now)) return false;
                    move_element_ids(row, was.index, now.index);
                    return true;
                },
                drop);
        }
        // The rows are placed again below whatever changed, so what changed is not needed.
        (void)rows_.finish(drop);
        // Row k goes to layout index k, which keeps the rows in list order and the stretch behind
        // them.
        for (std::size_t k = 0; k < rows_.size(); ++k)
            kit::place_in_layout(*list_layout_, rows_[k].widget, int(k));
        // The rows not made are the list's margins; the scroll bar covers them too.
        list_layout_->setContentsMargins(28, int(first) * step, 28,
                                         LIST_BOTTOM + int(n - std::min(n, last)) * step);
        if (rows_.empty()) break;
        // One row is enough to measure, as all have the same height: title and preview are elided
        // labels, not wrapped text.
        const int measured = rows_[0].widget->sizeHint().height();
        // An unchanged height means that the rows and margins just placed are right. A new one is
        // stored first, so that the second pass, or else the next call, computes with it.
        if (measured <= 0 || measured == row_height_) break;
        row_height_ = measured;
    }
    kit::show_widgets(list_layout_);
    // Lowered before the repeat below, which would otherwise return at once and only ask for
    // another. exchange() clears the request, so the repeated call starts without it.
    placing_ = false;
    if (std::exchange(place_again_, false)) place_rows();
}

void TrashScreen::show_empty_state(bool empty)
{
    // empty_ is itself the record of what is shown: a null pointer means that the empty state is
    // absent, so it must be nulled whenever the widget is discarded.
    if (empty == (empty_ != nullptr)) return;
    if (!empty) {
        kit::discard(empty_);
        empty_ = nullptr;
        return;
    }
    empty_ = build_empty_state();
    // Index 0 puts it above the stretch that ends the layout.
    list_layout_->insertWidget(0, empty_);
}

QWidget* TrashScreen::build_empty_state()
{
    auto* empty = new QWidget(list_);
    auto* layout = new QVBoxLayout(empty);
    layout->setContentsMargins(0, 60, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(theme::icon("trash", 40, PALETTE.muted_text(), empty), 0, Qt::AlignHCenter);
    layout->addWidget(kit::text_label(qtr("La corbeille est vide.", "The trash is empty."),
                                      theme::theme().font_size, PALETTE.muted_text(), 400, empty),
                      0, Qt::AlignHCenter);
    return empty;
}

// The caller must have read the note's preview already. look.asking chooses between the restore
// and delete buttons and the question with its two answers; a change of it gives a different look,
// so the row is built anew rather than altered.
kit::Box* TrashScreen::build_row(const records::ListedNote& note, const RowLook& look)
{
    Tesmora& v = view();
    const std::size_t index = look.index;
    auto* row = new kit::Box(list_);
    row->setObjectName(kit::indexed_id("ligne-corbeille", index));
    row->set_background(PALETTE.card_surface());
    row->set_radius(10);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(14);

    auto* texts = new QWidget(row);
    texts->setMinimumWidth(0);
    // The texts' own width is ignored, so a long title is cut short instead of pushing the buttons
    // out of the row.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* texts_layout = new QVBoxLayout(texts);
    texts_layout->setContentsMargins(0, 0, 0, 0);
    texts_layout->setSpacing(4);
    texts_layout->addWidget(new kit::ElidedLabel(qs(note.title), 15, PALETTE.text(), 600, texts));
    // If the stored preview held fewer characters than a row may show, the text would end early;
    // the build stops instead.
    static_assert(TRASH_PREVIEW_CHARS <= lists::NotePreview::words_chars);
    texts_layout->addWidget(new kit::ElidedLabel(
        qs(std::string(analysis::first_chars(v.lists().preview_of(note).words, TRASH_PREVIEW_CHARS))), 13,
        PALETTE.muted_text(), 400, texts));
    texts_layout->addWidget(
        kit::text_label(qs(deleted_label(note.modified)), 11, PALETTE.muted_text(), 400, texts));
    layout->addWidget(texts, 1);

    // The closures own a copy of the id, since the list that note refers to may change on a
    // reload. Going by id rather than position also keeps them right when the row is moved and
    // only its element ids are renamed.
    const std::string id = note.id;
    if (!look.asking) {
        kit::Box* restore =
            kit::text_button_indexed("restaurer", index, qtr("Restaurer", "Restore"), true, row);
        // Every row has one: each says which note it restores.
        kit::set_spoken_target(*restore, qs(note.title));
        app::on_click(restore, v, [id](Tesmora& t) { t.on_restore_note(id); });
        layout->addWidget(restore, 0, Qt::AlignVCenter);
        auto* purge = new kit::Box(row);
        purge->setObjectName(kit::indexed_id("purger", index));
        purge->set_radius(8);
        purge->set_hover_background(PALETTE.hover());
        purge->set_clickable(true);
        // The button holds just an icon, so its names are given here, in both languages.
        purge->set_names("Supprimer pour toujours", "Delete forever");
        kit::set_spoken_target(*purge, qs(note.title));
        auto* purge_layout = new QHBoxLayout(purge);
        purge_layout->setContentsMargins(7, 7, 7, 7);
        purge_layout->addWidget(theme::icon("trash-2", 16, PALETTE.red(), purge));
        // This only opens the question; the note is purged from the "purger-oui" button that takes
        // this one's place.
        app::on_click(purge, v, [id](Tesmora& t) { t.on_ask_purge_note(id); });
        layout->addWidget(purge, 0, Qt::AlignVCenter);
    } else {
        layout->addWidget(
            kit::text_label(qtr("Supprimer pour toujours?", "Delete forever?"), 13, PALETTE.red(), 400, row));
        kit::Box* yes = kit::text_button_indexed("purger-oui", index, qtr("Supprimer", "Delete"), false, row);
        kit::set_spoken_target(*yes, qs(note.title));
        kit::set_text_color(yes->findChild<QLabel*>(), PALETTE.red());
        app::on_click(yes, v, [id](Tesmora& t) { t.on_purge_note(id); });
        layout->addWidget(yes, 0, Qt::AlignVCenter);
        kit::Box* no = kit::text_button_indexed("purger-non", index, qtr("Annuler", "Cancel"), false, row);
        // No id is needed, because pending_purge_id holds one note at most.
        app::on_click(no, v, [](Tesmora& t) { t.on_cancel_purge_note(); });
        layout->addWidget(no, 0, Qt::AlignVCenter);
    }
    return row;
}

} // namespace tesmora::ui::trash
