/*
 * Shows the notes as rows in a list beside a column of months, or a single text when there are
 * none. refresh() checks the lists' generation first and the hash of the order second; only a real
 * difference reaches show_rows(), which hands the rows to the model and starts the scroll state
 * afresh. The month column is filled from those same rows. A click goes the other way, from the
 * delegate through a weak view to the application.
 */
#include "ui/timeline/timeline_screen.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/timeline/month_column.h"
#include "ui/timeline/timeline_delegate.h"
#include "ui/timeline/timeline_list_view.h"
#include "ui/timeline/timeline_model.h"
#include "ui/timeline/timeline_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

#include <utility>

namespace tesmora::ui::timeline {

using app::Tesmora;
using theme::PALETTE;

TimelineScreen::TimelineScreen(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    setObjectName(QStringLiteral("timeline"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    list_ = new TimelineListView(this);
    model_ = new TimelineModel(view, list_);
    list_->set_rows_model(model_);
    delegate_ = new TimelineDelegate(view, *model_, list_);
    list_->set_card_delegate(delegate_);
    connect(delegate_, &TimelineDelegate::card_clicked, this, [this](const QString& id) {
        app::update_view(app::WeakView(&this->view()),
                         [id = id.toStdString()](Tesmora& v) { v.on_open_card(id); });
    });
    // Keeps scroll_top in step with the bar, also when show_rows() sends the list back to its top.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { list_state_.scroll_top = value; });
    // The list and the empty text both stretch; refresh() shows exactly one of them, and it takes
    // the free width.
    layout->addWidget(list_, 1);

    months_ = new MonthColumn(view, this);
    layout->addWidget(months_);

    empty_ = kit::text_label(QString(), 15, PALETTE.muted_text(), 400, this);
    empty_->setObjectName(QStringLiteral("timeline-vide"));
    empty_->setMargin(36); // not contents margins, which QLabel (a QFrame) overwrites
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_->setWordWrap(true);
    layout->addWidget(empty_, 1);
}

void TimelineScreen::refresh()
{
    Tesmora& v = view();
    // The order and its hash are worked out again only when the lists changed, not on every frame.
    bool rebuilt = false;
    // built_generation_ holds nothing before the first refresh and after forget_rows(), so it then
    // differs from any generation and the check runs.
    if (built_generation_ != v.lists().generation()) {
        built_generation_ = v.lists().generation();
        // Taken out of the view whether it fits or not, so a prepared result is used at most once.
        // One made for another generation is dropped and the order is worked out here.
        auto prepared = std::exchange(v.list_views.prepared_timeline, std::nullopt);
        if (prepared && prepared->generation != built_generation_) prepared.reset();
        TimelineOrder order;
        if (!prepared) order = timeline_order(v.lists().notes());
        const uint64_t hash = prepared ? prepared->hash : order.hash;
        // Comparing emptiness as well gives the first notes their rows even if their hash equalled
        // the initial 0.
        rebuilt = hash != rows_hash_ || (rows_->empty() != v.lists().notes().empty());
        if (rebuilt) {
            if (prepared)
                show_rows(prepared->rows, prepared->positions, hash);
            else
                show_rows(std::make_shared<std::vector<lists::TimelineRow>>(
                              build_timeline_rows(v.lists().notes(), order.positions)),
                          order.positions, hash);
        }
    }

    const bool english = theme::is_english();

    // A change of language alone renews the months' texts from the rows already held.
    if (rebuilt || english != months_english_) {
        months_->rebuild(*rows_);
        months_english_ = english;
    }

    const bool empty = v.lists().notes().empty();
    empty_->setVisible(empty);
    empty_->setText(
        theme::qtr("Rien encore. Écris ta première note!", "Nothing yet. Write your first note!"));
    list_->setVisible(!empty);
    months_->setVisible(!empty && !v.shown.narrow);

    const int side_padding = v.shown.narrow ? 14 : 36;
    if (delegate_->set_layout(side_padding, v.shown.narrow)) list_->doItemsLayout();
    // Over the cards' right edge: in the rows' margin the bar would stand apart from what it
    // scrolls, between the cards and the month column.
    kit::add_overlay_scroll_bar(*list_)->set_right_inset(side_padding);
    kit::name_control(*list_, theme::qtr("Ligne du temps", "Timeline"));
    kit::name_control(*months_, theme::qtr("Mois", "Months"));
    // Texts that follow the language or the clock are drawn again; the rows stay.
    list_->viewport()->update();
}

void TimelineScreen::show_rows(const std::shared_ptr<std::vector<lists::TimelineRow>>& rows,
                               std::span<const std::size_t> positions, uint64_t hash)
{
    rows_ = rows;
    rows_hash_ = hash;
    // item_count counts rows, not notes: three notes spread over two months make five, with the
    // two headings.
    list_state_ = lists::VirtualListState{};
    list_state_.item_count = rows->size();
    list_->restart_layout();
    model_->reset_rows(rows, positions);
    list_->scrollToTop();
}

void TimelineScreen::scroll_to_row(int row)
{
    list_->scroll_to_row(row);
}

} // namespace tesmora::ui::timeline
