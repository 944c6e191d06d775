#pragma once
// The due-date pill of a task or a point: the due date in words, light red once the moment passed.

#include "remember/calendar.h"

#include <string_view>

class QWidget;

namespace tesmora::ui::kit {

// The pill for a due text ("2025-03-14" or "2025-03-14T09:30"), or null when the text does not read.
QWidget* due_date_badge(std::string_view due, remember::Date today, remember::LocalTime now,
                        QWidget* parent = nullptr);

// The pill of the date a task's text names, relative to `today`; null when it names none.
QWidget* task_due_badge(std::string_view task_text, remember::Date today, remember::LocalTime now,
                        QWidget* parent = nullptr);

} // namespace tesmora::ui::kit
