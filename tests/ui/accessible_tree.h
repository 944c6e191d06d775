#pragma once
// The window as a screen reader reads it: the tree of accessibility interfaces from the window down,
// walked through the parent's children as an AT-SPI client walks it, with each object's role, name,
// description and states.

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tesmora::ui::testing {

inline QAccessibleInterface* accessible(QWidget& widget)
{
    return QAccessible::queryAccessibleInterface(&widget);
}

// Every object under `root` (itself included), parents before their children.
inline std::vector<QAccessibleInterface*> tree_of(QAccessibleInterface* root)
{
    std::vector<QAccessibleInterface*> out;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 60 || out.size() > 20000) return;
        out.push_back(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(root, 0);
    return out;
}

inline std::vector<QAccessibleInterface*> tree_of(QWidget& window)
{
    return tree_of(accessible(window));
}

// The objects of the window's tree that a reader sees (not invisible) with that role, and with that
// name when one is given.
inline std::vector<QAccessibleInterface*> shown_with(QWidget& window, QAccessible::Role role,
                                                     const QString& name = QString())
{
    std::vector<QAccessibleInterface*> out;
    for (QAccessibleInterface* node : tree_of(window)) {
        if (node->role() != role || node->state().invisible) continue;
        if (!name.isNull() && node->text(QAccessible::Name) != name) continue;
        out.push_back(node);
    }
    return out;
}

// The one shown object of the tree with that role and name; a failure when there is not exactly one.
inline QAccessibleInterface* the_one(QWidget& window, QAccessible::Role role, const QString& name)
{
    const auto found = shown_with(window, role, name);
    EXPECT_EQ(found.size(), 1u) << "role " << role << " " << name.toStdString();
    return found.size() == 1 ? found.front() : nullptr;
}

// The names of the shown objects of that role, in tree order.
inline QStringList shown_names(QWidget& window, QAccessible::Role role)
{
    QStringList names;
    for (QAccessibleInterface* node : shown_with(window, role))
        names << node->text(QAccessible::Name);
    return names;
}

// The shown objects of the tree whose state says they have the keyboard focus.
inline std::vector<QAccessibleInterface*> focused_objects(QWidget& window)
{
    std::vector<QAccessibleInterface*> out;
    for (QAccessibleInterface* node : tree_of(window)) {
        if (node->state().focused && !node->state().invisible) out.push_back(node);
    }
    return out;
}

// What an object is, for failure messages: its role and name.
inline std::string described(QAccessibleInterface* node)
{
    if (!node) return "(none)";
    return std::to_string(node->role()) + " \"" + node->text(QAccessible::Name).toStdString() + "\"";
}

} // namespace tesmora::ui::testing
