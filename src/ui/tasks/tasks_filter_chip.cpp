/*
 * Builds one filter pill as a clickable box around a label, with a single comparison deciding both
 * its colours and its checked state. The look is fixed when the pill is made, so the tasks screen
 * makes its pills again when the filter changes.
 */
#include "ui/tasks/tasks_filter_chip.h"

#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>

namespace tesmora::ui::tasks {

using theme::PALETTE;

kit::Box* tasks_filter_chip(lists::TasksFilter current, const QString& id, const QString& label,
                            lists::TasksFilter value, QWidget* parent)
{
    const bool selected = current == value;
    auto* chip = new kit::Box(parent);
    chip->setObjectName(id);
    chip->set_background(PALETTE[selected ? 6 : 4]);
    chip->set_radius(8);
    chip->set_clickable(true);
    // Keeps the pill at its label's size when the row has room to spare.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(chip);
    layout->setContentsMargins(12, 5, 12, 5);
    layout->addWidget(kit::text_label(label, 13, PALETTE[selected ? 10 : 11], 400, chip));
    // One of the three filters: the one shown is checked.
    kit::present_as(*chip, QAccessible::RadioButton);
    kit::set_checked(*chip, selected);
    return chip;
}

} // namespace tesmora::ui::tasks
