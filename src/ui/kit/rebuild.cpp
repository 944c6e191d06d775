#include "ui/kit/rebuild.h"

#include <QLayout>
#include <QWidget>

namespace tesmora::ui::kit {

void discard(QWidget* widget)
{
    if (!widget) return;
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

} // namespace tesmora::ui::kit
