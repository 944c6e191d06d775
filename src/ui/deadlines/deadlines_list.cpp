#include "ui/deadlines/deadlines_list.h"

#include "remember/deadline_index.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/deadlines/deadline_row.h"
#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <variant>

namespace tesmora::ui::deadlines {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* group_heading(remember::DeadlineBucket bucket, const std::string& text, std::size_t total,
                       QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(8, 12, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(
        kit::text_label(qs(text), 11, PALETTE[remember::bucket_palette_entry(bucket)], 700, heading));
    layout->addWidget(kit::text_label(QString::number(total), 11, PALETTE.muted_text(), 400, heading));
    layout->addStretch(1);
    return heading;
}

QWidget* empty_text(QWidget* parent)
{
    QLabel* text = kit::text_label(qs(remember::no_deadlines_text(theme::is_english())), 13,
                                   PALETTE.muted_text(), 400, parent);
    text->setObjectName(QStringLiteral("echeances-vide"));
    text->setWordWrap(true);
    text->setContentsMargins(0, 16, 0, 16);
    return text;
}

// The search button's label: on one line while the column has room for it, wrapped when it has
// not. QLabel's own preferred width for wrapped text is a guess that wraps where one line fits.
class PillLabel : public QLabel
{
public:
    PillLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }
    QSize sizeHint() const override
    {
        const int one_line = fontMetrics().horizontalAdvance(text()) + 2 + contentsMargins().left() +
                             contentsMargins().right();
        return {one_line, heightForWidth(one_line)};
    }
};

// The pill in a row of its own, at the row's left, 8 px below the rows: the row gives it its width
// first and then asks its height for that width, so a wrapped label makes the pill taller (a pill
// placed straight in the list would be as tall as its label at the list's full width).
QWidget* search_button(Tesmora& view, const remember::FindDeadlinesButton& button, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 8, 0, 0);
    auto* box = new kit::Box(row);
    box->setObjectName(QStringLiteral("analyser-tout"));
    box->set_radius(8);
    box->set_background(PALETTE.card_surface());
    box->set_hover_background(PALETTE.hover());
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(6);
    // Only the icon is centred: an aligned label would keep its one-line height when it wraps.
    layout->addWidget(theme::icon("tesmora-etincelles", 13, PALETTE.accent(), box), 0, Qt::AlignVCenter);
    auto* label = new PillLabel(QString::fromStdString(button.label), box);
    kit::set_font_px(label, 12, 400);
    kit::set_text_color(label, PALETTE.secondary_text());
    layout->addWidget(label, 1);
    // While a search runs the button takes no click, so there is never a second one.
    if (!button.running) {
        box->set_clickable(true);
        app::on_click(box, view, [](Tesmora& v) { v.on_find_deadlines(); });
    }
    row_layout->addWidget(box);
    row_layout->addStretch(1);
    return row;
}

// What tells one row from every other: its note and its task line or point.
std::string row_key(const remember::DeadlineItem& item)
{
    std::string key = item.note_id;
    key += '\n';
    if (const auto* task = std::get_if<remember::DeadlineOrigin::TaskLine>(&item.origin.form))
        key += std::to_string(task->line);
    else
        key += "point " + std::get<remember::DeadlineOrigin::AiPoint>(item.origin.form).key;
    return key;
}

// Rows made at first and at each step further down: enough to fill the column and more.
constexpr std::size_t rows_per_batch = 80;

} // namespace

DeadlinesList::DeadlinesList(Tesmora& view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("echeances"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = kit::column_scroll_area(this);
    scroll_->setMinimumHeight(0);
    // One list for the life of the tab: its rows are made again in it, so its scroll place stays.
    list_ = new QWidget(scroll_);
    auto* list_layout = new QVBoxLayout(list_);
    list_layout->setContentsMargins(14, 0, 14, 12);
    list_layout->setSpacing(2);
    list_layout->addStretch(1);
    kit::set_column_content(*scroll_, list_);
    layout->addWidget(scroll_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { on_scrolled(value); });
}

void DeadlinesList::refresh()
{
    remember::DeadlineIndex& deadlines = view_.lists().deadline_list();
    const bool english = theme::is_english();
    auto button = remember::find_deadlines_button(view_.store, view_.ai.ai_in_flight, english);
    // Nothing moved since the last frame: nothing to do.
    if (shown_ && shown_arrangement_ == deadlines.arrangement() && shown_english_ == english &&
        shown_->button == button)
        return;
    const auto& groups = deadlines.groups(english);
    shown_arrangement_ = deadlines.arrangement();
    shown_english_ = english;
    if (shown_ && shown_->groups == groups && shown_->button == button) return;
    shown_ = remember::DeadlinesTab{groups, std::move(button)};
    const remember::LocalTime now = remember::local_now();
    rebuild(remember::date_of(now), now);
}

void DeadlinesList::on_scrolled(int value)
{
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Near the end of the rows made: the next ones, before the user reaches them.
    if (!shown_ || rows_shown_ < rows_wanted_ || value < bar->maximum() - 2 * scroll_->viewport()->height())
        return;
    std::size_t total = 0;
    for (const auto& group : shown_->groups)
        total += group.rows.size();
    if (rows_shown_ >= total) return;
    rows_wanted_ += rows_per_batch;
    const remember::LocalTime now = remember::local_now();
    rebuild(remember::date_of(now), now);
}

void DeadlinesList::rebuild(remember::Date today, remember::LocalTime now)
{
    rows_wanted_ = std::max(rows_wanted_, rows_per_batch);
    const bool english = theme::is_english();
    const auto make = [&](const Shown& shown) {
        return std::visit(
            [&](const auto& s) -> QWidget* {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, Heading>)
                    return group_heading(s.bucket, s.text, s.total, list_);
                else if constexpr (std::is_same_v<T, remember::DeadlineRow>)
                    return deadline_row(view_, s, today, now, list_);
                else if constexpr (std::is_same_v<T, Empty>)
                    return empty_text(list_);
                else
                    return search_button(view_, s, list_);
            },
            shown);
    };
    // A row that shows the same under another running number keeps its widget (its hover).
    const auto renumber = [](QWidget& widget, const Shown& was, const Shown& now) {
        const auto* a = std::get_if<remember::DeadlineRow>(&was);
        const auto* b = std::get_if<remember::DeadlineRow>(&now);
        if (!a || !b || a->item != b->item || a->badge != b->badge) return false;
        renumber_deadline_row(widget, b->number);
        return true;
    };
    const auto put = [&](std::string key, Shown shown) {
        slots_.put(std::move(key), std::move(shown), make, renumber, kit::discard);
    };

    // What the list is to show, from the top: the groups' headings and rows as far as they are
    // wanted, the empty text, the search button.
    const int scrolled = scroll_->verticalScrollBar()->value();
    slots_.restart();
    std::size_t rows = 0;
    bool all_shown = true;
    for (const remember::DeadlineGroup& group : shown_->groups) {
        if (rows >= rows_wanted_) {
            all_shown = false;
            break;
        }
        put("heading " + std::to_string(static_cast<int>(group.bucket)),
            Heading{group.bucket, group.heading, group.total});
        for (const remember::DeadlineRow& row : group.rows) {
            if (rows >= rows_wanted_) {
                all_shown = false;
                break;
            }
            put(row_key(row.item), row);
            ++rows;
        }
    }
    if (shown_->groups.empty()) put("empty", Empty{english});
    if (shown_->button && all_shown) put("button", *shown_->button);
    rows_shown_ = rows;
    const auto changes = slots_.finish(kit::discard);

    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        kit::place_in_layout(*layout, slots_[i].widget, static_cast<int>(i));
        slots_[i].widget->show();
    }
    if (changes.order_changed) {
        // The list as tall as its rows now, so that the place it was scrolled to can be kept.
        list_->adjustSize();
        scroll_->verticalScrollBar()->setValue(scrolled);
    }
}

} // namespace tesmora::ui::deadlines
