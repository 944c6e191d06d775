#pragma once
// What assistive technology and the mouse's hover learn of the window's controls.

#include "ui/kit/box.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

namespace tesmora::ui::testing {

// What a screen reader says for the element (its name and description), through the accessibility
// interface.
inline std::pair<QString, QString> announced(QWidget& widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    if (!accessible) return {};
    return {accessible->text(QAccessible::Name), accessible->text(QAccessible::Description)};
}

// The element is announced as `expected`, and shows it as the tooltip of the moment on hover.
inline void expect_announced_as(QWidget& widget, const QString& expected)
{
    const auto [name, description] = announced(widget);
    EXPECT_EQ(name, expected);
    EXPECT_EQ(description, expected);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), widget.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&widget, &help);
    EXPECT_EQ(widget.toolTip(), expected);
}

// Every shown clickable box under `root` has a name, and none is announced by its element id;
// gives how many there were.
inline int expect_clickable_boxes_named(QWidget& root)
{
    int named = 0;
    for (auto* box : root.findChildren<kit::Box*>()) {
        if (!box->clickable() || !box->isVisible()) continue;
        const QString name = announced(*box).first;
        EXPECT_FALSE(name.isEmpty()) << box->objectName().toStdString();
        EXPECT_NE(name, box->objectName()) << box->objectName().toStdString();
        ++named;
    }
    return named;
}

} // namespace tesmora::ui::testing
