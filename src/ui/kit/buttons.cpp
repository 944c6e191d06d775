/*
 * Assembles the common buttons from a Box, which brings the click, hover and keyboard behaviour,
 * and a row layout holding the label or icon. The ids given here become object names, which the
 * focus code uses to find a control again when its widget has been replaced.
 */
#include "ui/kit/buttons.h"

#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>

namespace tesmora::ui::kit {

using theme::PALETTE;

namespace {

QString qstring(std::string_view text)
{
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString indexed_id(std::string_view name, uint64_t index)
{
    // split_indexed_id() in focus_order.cpp takes this form apart at the last dash, "note-3" into
    // "note" and 3, to find a neighbouring row's control; the two must change together.
    return qstring(name) + QLatin1Char('-') + QString::number(index);
}

void name_control(QWidget& control, const QString& name)
{
    if (control.accessibleName() != name) control.setAccessibleName(name);
}

void describe_control(QWidget& control, const QString& description)
{
    if (control.accessibleDescription() != description) control.setAccessibleDescription(description);
}

Box* text_button(std::string_view id, const QString& label, bool primary, QWidget* parent)
{
    auto* button = new Box(parent);
    button->setObjectName(qstring(id));
    button->set_background(PALETTE[primary ? 15 : 6]);
    button->set_radius(8);
    button->set_clickable(true);
    // The opacity applies to the whole box, so the label fades with the background.
    button->set_hover_opacity(0.85);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 5, 12, 5);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignVCenter);
    // The label is made without a parent; adding it to the button's layout makes the button its
    // owner.
    layout->addWidget(text_label(label, 13, PALETTE.text()));
    return button;
}

Box* text_button_indexed(std::string_view name, uint64_t index, const QString& label, bool primary,
                         QWidget* parent)
{
    Box* button = text_button(name, label, primary, parent);
    // Replaces the bare name text_button() has just set, which would be the same on every row.
    button->setObjectName(indexed_id(name, index));
    return button;
}

// The button holds no text, so spoken_label() falls back to the tooltip and then to the id: call
// set_names() on the result to have it announced properly.
Box* icon_button(std::string_view id, std::string_view icon_name, QWidget* parent)
{
    auto* button = new Box(parent);
    button->setObjectName(qstring(id));
    button->setFixedSize(40, 40);
    button->set_radius(10);
    button->set_hover_background(PALETTE.hover());
    button->set_clickable(true);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    // Centred at its own size, the 20 px icon leaves 10 px on each side of the 40 px square.
    layout->addWidget(theme::icon(icon_name, 20, PALETTE.dim_icon()), 0, Qt::AlignCenter);
    return button;
}

} // namespace tesmora::ui::kit
