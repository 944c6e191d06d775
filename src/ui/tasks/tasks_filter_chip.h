#pragma once
// One pill of the tasks view's filter.

#include "ui/lists/view_state.h"

#include <QString>

class QWidget;

namespace tesmora::ui::kit {
class Box;
} // namespace tesmora::ui::kit

namespace tesmora::ui::tasks {

// The pill `id` for `value`, drawn selected when `current` equals it; the caller connects the click.
kit::Box* tasks_filter_chip(lists::TasksFilter current, const QString& id, const QString& label,
                            lists::TasksFilter value, QWidget* parent = nullptr);

} // namespace tesmora::ui::tasks
