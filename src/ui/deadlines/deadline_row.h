#pragma once
// One row of the deadlines tab: its checkbox, its text (with the sparkle of a remembered point), the
// due-date pill and the note's title. The row opens its note; the checkbox ticks the task line or
// marks the point, and its click stops there.

#include "remember/calendar.h"
#include "remember/deadline_groups.h"

#include <cstddef>

class QWidget;

namespace tesmora::ui::kit {
class Box;
} // namespace tesmora::ui::kit

namespace tesmora::ui::app {
class Tesmora;
} // namespace tesmora::ui::app

namespace tesmora::ui::deadlines {

// Element ids "echeance{n}" and "echeance-case{n}" with the row's running number. `today` and `now`
// are the ones the row's group and badge were decided with.
kit::Box* deadline_row(app::Tesmora& view, const remember::DeadlineRow& row, remember::Date today,
                       remember::LocalTime now, QWidget* parent = nullptr);
// A row made by deadline_row given another running number: its element ids follow it.
void renumber_deadline_row(QWidget& row, std::size_t number);

} // namespace tesmora::ui::deadlines
