/*
 * Turns a due text into a coloured pill, or finds the date in a task's text first and then does
 * the same. The caller supplies the day and the time, so nothing here reads the clock, and a pill
 * keeps its words and colour until it is built again.
 */
#include "ui/kit/due_date_badge.h"

#include "remember/date_finder.h"
#include "remember/due_dates.h"
#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>

namespace tesmora::ui::kit {

QWidget* due_date_badge(std::string_view due, remember::Date today, remember::LocalTime now, QWidget* parent)
{
    const auto text = remember::format_due_date(due, today, theme::is_english());
    // Returns before any widget is made; callers must check for null before adding the result to a
    // layout.
    if (!text) return nullptr;
    // The wording depends on `today` but the colour on `now`: a pill due at 09:30 is red at 10:00
    // the same day.
    const QColor color = remember::is_due_before(due, now) ? QColor::fromHslF(0.0f, 0.93f, 0.71f, 1.0f)
                                                           : theme::PALETTE.accent();
    auto* pill = new Box(parent);
    pill->setObjectName(QStringLiteral("echeance"));
    // Fill, border and text share one colour at different strengths, so the choice above recolours
    // the whole pill.
    pill->set_background(theme::with_alpha(color, 0.12));
    pill->set_border(theme::with_alpha(color, 0.35), 1);
    pill->set_radius(999);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(pill);
    layout->setContentsMargins(8, 1, 8, 1);
    layout->addWidget(text_label(QString::fromStdString(*text), 12, color, 600, pill));
    return pill;
}

QWidget* task_due_badge(std::string_view task_text, remember::Date today, remember::LocalTime now,
                        QWidget* parent)
{
    const auto due = remember::find_date_in_text(task_text, today);
    // Null comes from either step: no date found, or one that due_date_badge() cannot put into
    // words.
    return due ? due_date_badge(*due, today, now, parent) : nullptr;
}

} // namespace tesmora::ui::kit
