#include "ui/kit/rebuild.h"

#include "ui/kit/focus_order.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace tesmora::ui::kit {

namespace {

// The focus lies in a part about to be rebuilt: once the new part is there, it goes back as
// FocusReturn gives it: to the control of the same element id, or, when there is none (a row that is
// gone), to the same list's control nearest to it, or to the nearest control around the part.
void keep_focus_through_rebuild(QWidget& old)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || (focused != &old && !old.isAncestorOf(focused))) return;
    QWidget* window = old.window();
    auto back = std::make_shared<FocusReturn>();
    back->remember(*focused);
    // Hiding the focused control would hand the focus to the next one in the meantime.
    focused->clearFocus();
    const auto restore = [window = QPointer<QWidget>(window), back] {
        // A control that took the focus meanwhile keeps it; the root view holding it does not count.
        if (!window) return;
        if (QWidget* now = QApplication::focusWidget(); now && (now->focusPolicy() & Qt::TabFocus)) return;
        // Nothing left to go to: the focus stays where Qt put it.
        (void)back->give_back();
    };
    // The new part is made later in this turn, and a widget added to a shown layout shows one turn
    // after that: the focus is given back the turn after.
    QTimer::singleShot(0, window, [window, restore] { QTimer::singleShot(0, window, restore); });
}

} // namespace

void discard(QWidget* widget)
{
    if (!widget) return;
    keep_focus_through_rebuild(*widget);
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->hide();
    widget->setObjectName(QString());
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (!child->objectName().isEmpty()) child->setObjectName(QString());
    }
    widget->deleteLater();
}

void clear_layout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) discard(widget);
        if (QLayout* nested = item->layout()) clear_layout(nested);
        delete item;
    }
}

void show_widgets(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget()) widget->show();
    }
}

void place_in_layout(QBoxLayout& layout, QWidget* widget, int at)
{
    if (QLayoutItem* there = layout.itemAt(at); there && there->widget() == widget) return;
    if (const int from = layout.indexOf(widget); from >= 0)
        layout.insertItem(at, layout.takeAt(from));
    else
        layout.insertWidget(at, widget);
}

} // namespace tesmora::ui::kit
