#include "ui/deadlines/deadlines_list.h"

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
}

void DeadlinesList::refresh()
{
    const remember::LocalTime now = remember::local_now();
    remember::DeadlinesTab tab =
        remember::deadlines_tab(view_.store, view_.notes, view_.ai_in_flight, now, theme::is_english());
    if (shown_ == tab) return;
    rebuild(tab, remember::date_of(now), now);
    shown_ = std::move(tab);
}

void DeadlinesList::rebuild(const remember::DeadlinesTab& tab, remember::Date today, remember::LocalTime now)
{
    // The old rows may hold the click being handled: they are deleted later.
    QWidget* list = list_;
    auto* layout = static_cast<QVBoxLayout*>(list->layout());
    kit::clear_layout(layout);
    for (const remember::DeadlineGroup& group : tab.groups) {
        layout->addWidget(group_heading(group, list));
        for (const remember::DeadlineRow& row : group.rows)
            layout->addWidget(deadline_row(view_, row, today, now, list));
    }
    if (tab.groups.empty()) layout->addWidget(empty_text(list));
    if (tab.button) {
        layout->addSpacing(8);
        layout->addWidget(search_button(view_, *tab.button, list), 0, Qt::AlignLeft);
    }
    layout->addStretch(1);
    kit::show_widgets(layout);
}

} // namespace tesmora::ui::deadlines
