/*
 * Builds a scrolling column of month chips out of the timeline's rows. rebuild empties the one
 * content widget that the constructor made, then walks the rows, adding a year label where the
 * year changes and a chip for each month row. A chip remembers its month by row index, so the
 * column has to be rebuilt whenever the rows change, or a click would jump to the wrong place.
 */
#include "ui/timeline/month_column.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/palette.h"
#include "ui/timeline/timeline_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tesmora::ui::timeline {

using lists::TimelineRow;
using theme::PALETTE;

MonthColumn::MonthColumn(app::Tesmora& view, QWidget* parent) : QScrollArea(parent), view_(view)
{
    setObjectName(QStringLiteral("mois"));
    setFixedWidth(130);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    kit::add_overlay_scroll_bar(*this);
    // One content widget for the life of the column: the chips are made again in it, so the place
    // it was scrolled to stays.
    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 24, 12, 24);
    layout->setSpacing(2);
    kit::set_column_content(*this, content_);
}

int MonthColumn::bar_width(std::size_t notes)
{
    // Five notes give 20 px; from twelve on the bar stays at 48. The minimum is taken before the
    // cast, so a large count does not overflow int.
    return static_cast<int>(std::min<std::size_t>(4 * notes, 48));
}

void MonthColumn::rebuild(const std::vector<TimelineRow>& rows)
{
    QWidget* content = content_;
    // The cast relies on the constructor having given the content a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(content->layout());
    // The chip clicked last may be the one whose click is being handled: deleted later.
    kit::clear_layout(layout);

    std::optional<int32_t> previous_year;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const auto* month = std::get_if<TimelineRow::Month>(&rows[k].value);
        if (!month) continue;
        std::size_t notes = 0;
        // A month's notes are the unbroken run of note rows after it: for month, note, note, month
        // the first chip counts 2 and the last 0.
        for (std::size_t j = k + 1;
             j < rows.size() && std::holds_alternative<TimelineRow::NoteRow>(rows[j].value); ++j)
            ++notes;

        // The empty optional differs from any year, so the first month gets a heading too. Only
        // the month before is compared, so rows of one year must stand together to share a
        // heading.
        if (previous_year != month->year) {
            QLabel* year =
                kit::text_label(QString::number(month->year), 12, PALETTE.muted_text(), 700, content);
            year->setContentsMargins(0, 8, 0, 2);
            layout->addWidget(year);
            previous_year = month->year;
        }

        auto* chip = new kit::Box(content);
        // k is the index among all rows, notes included, and is the same number the click hands
        // on.
        chip->setObjectName(kit::indexed_id("mois", k));
        chip->set_radius(6);
        chip->set_hover_background(PALETTE.hover());
        chip->set_clickable(true);
        auto* chip_layout = new QHBoxLayout(chip);
        chip_layout->setContentsMargins(8, 3, 8, 3);
        chip_layout->setSpacing(8);
        chip_layout->addWidget(kit::text_label(QString::fromStdString(month_chip_label(month->month)), 13,
                                               PALETTE.secondary_text(), 400, chip),
                               1);
        auto* bar = new kit::Box(chip);
        bar->setObjectName(QStringLiteral("barre"));
        bar->setFixedSize(bar_width(notes), 4);
        bar->set_radius(2);
        bar->set_background(PALETTE.accent());
        // Lets a click or the pointer over the bar reach the chip beneath it.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip_layout->addWidget(bar, 0, Qt::AlignVCenter);
        // k is captured by value, as the loop variable is gone by the time of the click.
        app::on_click(chip, view_, [k](app::Tesmora& v) { v.on_jump_to_month(k); });
        layout->addWidget(chip);
    }
    // Takes up the spare height, so that a few chips stay at the top instead of spreading out.
    layout->addStretch(1);
    kit::show_widgets(layout);
}

} // namespace tesmora::ui::timeline
