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

namespace tesmora::ui::deadlines {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;

namespace {

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* group_heading(const remember::DeadlineGroup& group, QWidget* parent)
{
    auto* heading = new QWidget(parent);
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(8, 12, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(kit::text_label(qs(group.heading), 11,
                                      PALETTE[remember::bucket_palette_entry(group.bucket)], 700, heading));
    layout->addWidget(kit::text_label(QString::number(group.total), 11, PALETTE.muted_text(), 400, heading));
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

kit::Box* search_button(Tesmora& view, const remember::FindDeadlinesButton& button, QWidget* parent)
{
    auto* box = new kit::Box(parent);
    box->setObjectName(QStringLiteral("analyser-tout"));
    box->set_radius(8);
    box->set_background(PALETTE.card_surface());
    box->set_hover_background(PALETTE.hover());
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 5, 10, 5);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(theme::icon("tesmora-etincelles", 13, PALETTE.accent(), box));
    // The label wraps rather than push the list wider than the column.
    QLabel* label =
        kit::text_label(QString::fromStdString(button.label), 12, PALETTE.secondary_text(), 400, box);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    // While a search runs the button takes no click, so there is never a second one.
    if (!button.running) {
        box->set_clickable(true);
        app::on_click(box, view, [](Tesmora& v) { v.on_find_deadlines(); });
    }
    return box;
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
    kit::set_column_content(*scroll_, list_);
    layout->addWidget(scroll_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { on_scrolled(value); });
}

void DeadlinesList::refresh()
{
    remember::DeadlineIndex& deadlines = view_.deadline_list();
    const bool english = theme::is_english();
    auto button = remember::find_deadlines_button(view_.store, view_.ai_in_flight, english);
    // Nothing moved since the last frame: nothing to do.
    if (shown_ && shown_arrangement_ == deadlines.arrangement() && shown_english_ == english &&
        shown_->button == button)
        return;
    const auto& groups = deadlines.groups(view_.notes, english);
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
    const int scrolled = scroll_->verticalScrollBar()->value();
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    for (QWidget* other : others_)
        kit::discard(other);
    others_.clear();

    rows_wanted_ = std::max(rows_wanted_, rows_per_batch);
    std::vector<BuiltRow> kept = std::move(built_);
    built_.clear();
    rows_shown_ = 0;
    bool all_shown = true;
    for (const remember::DeadlineGroup& group : shown_->groups) {
        if (rows_shown_ >= rows_wanted_) {
            all_shown = false;
            break;
        }
        QWidget* heading = group_heading(group, list_);
        others_.push_back(heading);
        layout->addWidget(heading);
        for (const remember::DeadlineRow& row : group.rows) {
            if (rows_shown_ >= rows_wanted_) {
                all_shown = false;
                break;
            }
            // A row that shows what it showed keeps its widget (its hover, its place).
            QWidget* widget = nullptr;
            if (row.number < kept.size() && kept[row.number].widget && kept[row.number].row == row)
                widget = std::exchange(kept[row.number].widget, nullptr);
            else
                widget = deadline_row(view_, row, today, now, list_);
            layout->addWidget(widget);
            widget->show();
            built_.push_back({row, widget});
            ++rows_shown_;
        }
    }
    for (const BuiltRow& unused : kept) {
        if (unused.widget) kit::discard(unused.widget);
    }
    if (shown_->groups.empty()) {
        QWidget* empty = empty_text(list_);
        others_.push_back(empty);
        layout->addWidget(empty);
    }
    if (shown_->button && all_shown) {
        layout->addSpacing(8);
        kit::Box* button = search_button(view_, *shown_->button, list_);
        others_.push_back(button);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    layout->addStretch(1);
    for (QWidget* other : others_)
        other->show();
    // The list as tall as its rows now, so that the place it was scrolled to can be kept.
    list_->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

} // namespace tesmora::ui::deadlines
