#pragma once
// Every text the window holds for someone to read: what its labels show, and what assistive
// technology reads of every element, walking the accessible tree from the window down as an AT-SPI
// client does (names, descriptions, values, and the text of every text element).

#include "ui/kit/labels.h"

#include <QAccessible>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>

#include <functional>

namespace tesmora::ui::testing {

// What the labels under `root` show, rich text read as plain; hidden ones too, which the next
// frame may show.
inline QStringList shown_texts(QWidget& root)
{
    QStringList out;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child)) {
            out << (label->textFormat() == Qt::RichText
                        ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                        : label->text());
        } else if (auto* elided = dynamic_cast<kit::ElidedLabel*>(child)) {
            out << elided->text();
        }
    }
    return out;
}

// What a screen reader can read under `root`, leaving out the elements `skipped` holds (and
// what lies under them).
inline QStringList spoken_texts(QWidget& root, const std::function<bool(QObject*)>& skipped = {})
{
    QStringList out;
    std::function<void(QAccessibleInterface*, int)> visit = [&](QAccessibleInterface* node, int depth) {
        if (!node || !node->isValid() || depth > 100) return;
        if (skipped && node->object() && skipped(node->object())) return;
        for (const QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            if (QString text = node->text(kind); !text.isEmpty()) out << text;
        }
        if (QAccessibleTextInterface* text = node->textInterface())
            out << text->text(0, text->characterCount());
        for (int i = 0; i < node->childCount(); ++i)
            visit(node->child(i), depth + 1);
    };
    visit(QAccessible::queryAccessibleInterface(&root), 0);
    return out;
}

// The texts of either kind that hold `secret`.
inline QStringList texts_holding(const QStringList& texts, const QString& secret)
{
    QStringList out;
    for (const QString& text : texts) {
        if (text.contains(secret)) out << text;
    }
    return out;
}

} // namespace tesmora::ui::testing
