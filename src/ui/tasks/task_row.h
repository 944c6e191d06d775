#pragma once
// The elements both task lists are made of: one clickable task row (checkbox, text, due badge) and
// the "mark all done" button.

#include "analysis/tasks.h"
#include "remember/calendar.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace tesmora::ui::kit {
class Box;
} // namespace tesmora::ui::kit

namespace tesmora::ui::tasks {

// A row with element id `id`: the 17 px checkbox, the text (wrapping, struck through when done) and,
// for an open task whose text names a date, its due badge. The caller connects the click.
kit::Box* task_row(const QString& id, const analysis::TaskLine& task, remember::Date today,
                   remember::LocalTime now, QWidget* parent = nullptr);

// "Tout marquer fait" / "Mark all done" with its icon, element id `id`; the caller connects the click.
kit::Box* mark_all_button(const QString& id, QWidget* parent = nullptr);

// Draws `label` in `hovered` while the pointer is over `box`, else in `normal`.
void hover_text_color(kit::Box* box, QLabel* label, const QColor& normal, const QColor& hovered);

} // namespace tesmora::ui::tasks
