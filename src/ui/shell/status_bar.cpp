/*
 * Shows the word and task counters on the left, and a passing message and the sync status on the
 * right. The constructor builds the widgets once, with empty texts; refresh() then fills, shows or
 * hides them from the counters and the message given to the constructor and from the status passed
 * in. Nothing here starts a timer, so the fading word gain moves on only when refresh() is called
 * again. The number rules stand apart from the widgets, in shown_count() and word_gain_alpha().
 */
#include "ui/shell/status_bar.h"

#include "ui/app/status_counters.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/lists/counts.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <limits>

namespace tesmora::ui::shell {

using theme::PALETTE;
using theme::qtr;

// Rounds an eased figure to a whole count: 41.4 gives 41 and 41.5 gives 42. Converting a double
// outside the range of uint64_t is undefined, so values that do not fit are caught before the
// cast.
uint64_t shown_count(double eased)
{
    // NaN needs its own test, because comparing it with 0 is false and it would pass through.
    if (std::isnan(eased) || eased <= 0) return 0;
    const double rounded = std::round(eased);
    // 2^64 is the first double beyond the range.
    if (rounded >= 18446744073709551616.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(rounded);
}

// The opacity falls in a straight line over 1.8 s: 1 at the start, 0.75 after 0.45 s and 0.5 after
// 0.9 s. From 1.8 s on there is no value, which tells the caller to hide the gain.
std::optional<double> word_gain_alpha(std::chrono::steady_clock::duration elapsed)
{
    const double t = std::chrono::duration<double>(elapsed).count();
    // A negative time gives no value, as it would make the opacity exceed 1. The end is tested on
    // the duration itself, free of the rounding in t.
    if (t < 0 || elapsed >= std::chrono::milliseconds(1800)) return std::nullopt;
    return 1.0 - t / 1.8;
}

namespace {

// A row of the status bar: centred children 6 px apart.
QWidget* counter_row(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
    return row;
}

} // namespace

StatusBar::StatusBar(const app::StatusCounters& counters, const app::TransientMessage& message,
                     QWidget* parent)
    : QWidget(parent), counters_(counters), message_(message)
{
    setObjectName(QStringLiteral("barre-etat"));
    setFixedHeight(34);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(18);

    QWidget* words = counter_row(this);
    words->setObjectName(QStringLiteral("compteur-mots"));
    words->layout()->addWidget(theme::icon("pencil", 14, PALETTE.accent()));
    words_figure_ = kit::text_label(QString(), 13, PALETTE.text(), 700);
    words_figure_->setObjectName(QStringLiteral("mots"));
    words_label_ = kit::text_label(QString(), 13, PALETTE.muted_text());
    word_gain_ = kit::text_label(QString(), 13, PALETTE.green(), 700);
    word_gain_->setObjectName(QStringLiteral("mots-gain"));
    // Stays hidden until refresh() finds a gain that has not faded out.
    word_gain_->hide();
    words->layout()->addWidget(words_figure_);
    words->layout()->addWidget(words_label_);
    words->layout()->addWidget(word_gain_);
    layout->addWidget(words);

    QWidget* tasks = counter_row(this);
    tasks->setObjectName(QStringLiteral("compteur-taches"));
    tasks->layout()->addWidget(theme::icon("square-check", 14, PALETTE.green()));
    tasks_figure_ = kit::text_label(QString(), 13, PALETTE.text(), 700);
    tasks_figure_->setObjectName(QStringLiteral("taches"));
    tasks_label_ = kit::text_label(QString(), 13, PALETTE.muted_text());
    tasks->layout()->addWidget(tasks_figure_);
    tasks->layout()->addWidget(tasks_label_);
    layout->addWidget(tasks);

    // Takes the spare width, so the counters keep to the left and the message and sync line to the
    // right.
    layout->addStretch(1);

    toast_ = new kit::Box(this);
    toast_->setObjectName(QStringLiteral("toast"));
    toast_->set_background(PALETTE.control());
    toast_->set_radius(6);
    auto* toast_layout = new QHBoxLayout(toast_);
    toast_layout->setContentsMargins(10, 2, 10, 2);
    toast_text_ = new kit::ElidedLabel(QString(), 13, PALETTE.text(), 400, toast_);
    toast_text_->setObjectName(QStringLiteral("toast-texte"));
    // Preferred lets the label shrink below the width of its text when the bar is short of room.
    toast_text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    toast_layout->addWidget(toast_text_);
    toast_->hide();
    // Said when it shows, and again when its text changes while it shows.
    kit::present_as(*toast_, QAccessible::Notification);
    layout->addWidget(toast_, 0, Qt::AlignVCenter);

    sync_line_ = counter_row(this);
    sync_line_->setObjectName(QStringLiteral("synchro"));
    sync_line_->layout()->addWidget(theme::icon("refresh-cw", 12, PALETTE.muted_text()));
    sync_text_ = new kit::ElidedLabel(QString(), 13, PALETTE.muted_text(), 400, sync_line_);
    sync_text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sync_line_->layout()->addWidget(sync_text_);
    sync_line_->hide();
    layout->addWidget(sync_line_);
}

void StatusBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), PALETTE.darkest_surface());
    // Drawn after the background, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), PALETTE.line());
}

void StatusBar::refresh(const std::string& sync_status)
{
    // Writes a text only when it differs, so frequent refreshes leave unchanged labels alone.
    auto set_text = [](QLabel* label, const QString& text) {
        if (label->text() != text) label->setText(text);
    };
    // The word count is an eased value that may lie between two whole numbers, so it is rounded
    // before it is formatted.
    set_text(words_figure_,
             QString::fromStdString(lists::format_count(shown_count(counters_.shown_word_count))));
    set_text(words_label_, qtr("mots", "words"));

    // Stays empty both when there is no gain and when its time has run out, so one branch below
    // hides the label in either case.
    std::optional<double> gain_alpha;
    if (counters_.word_gain)
        gain_alpha = word_gain_alpha(std::chrono::steady_clock::now() - counters_.word_gain->second);
    if (gain_alpha) {
        set_text(word_gain_, QStringLiteral("+%1").arg(counters_.word_gain->first));
        kit::set_text_color(word_gain_, theme::with_alpha(PALETTE.green(), *gain_alpha));
        word_gain_->show();
    } else {
        word_gain_->hide();
    }

    set_text(tasks_figure_, QString::fromStdString(lists::format_count(counters_.tasks_done) + "/" +
                                                   lists::format_count(counters_.tasks_total)));
    set_text(tasks_label_, qtr("tâches", "tasks"));

    // A cut text keeps the whole of it in its tooltip.
    auto set_cut_text = [](kit::ElidedLabel* label, QWidget* holder, const QString& text) {
        label->set_text(text);
        if (holder->toolTip() != text) holder->setToolTip(text);
    };
    if (message_.toast) {
        const QString toast = QString::fromStdString(*message_.toast);
        // Worked out before the text and the visibility change, since afterwards both tests would
        // be lost. A message that was hidden is said because it shows; only a different text in a
        // visible one needs the extra announcement, and the same text is not repeated.
        const bool again = toast_->isVisible() && toast_text_->text() != toast;
        set_cut_text(toast_text_, toast_, toast);
        toast_->show();
        if (again) kit::announce(*toast_);
    } else {
        toast_->hide();
    }

    // An empty status hides the whole line, icon included, and the layout then gives its room
    // back.
    if (!sync_status.empty()) {
        set_cut_text(sync_text_, sync_line_, QString::fromStdString(sync_status));
        sync_line_->show();
    } else {
        sync_line_->hide();
    }
}

} // namespace tesmora::ui::shell
