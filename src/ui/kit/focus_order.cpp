#include "ui/kit/focus_order.h"

#include "ui/kit/box.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <unordered_set>

namespace tesmora::ui::kit {

namespace {

constexpr const char* SCOPE_PROPERTY = "tesmora_focus_scope";
constexpr const char* INERT_PROPERTY = "tesmora_focus_inert";

bool takes_tab(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget.focusProxy();
}

void layout_widgets(QLayout& layout, std::vector<QWidget*>& out)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (!item) continue;
        if (QWidget* widget = item->widget())
            out.push_back(widget);
        else if (QLayout* nested = item->layout())
            layout_widgets(*nested, out);
    }
}

void visit(QWidget& widget, std::vector<QWidget*>& out);

// The widget's children in the order of its layout, then those it places itself (floating buttons,
// overlays) in the order they were made.
void visit_children(QWidget& widget, std::vector<QWidget*>& out)
{
    std::vector<QWidget*> children;
    if (QLayout* layout = widget.layout()) layout_widgets(*layout, children);
    const std::unordered_set<QWidget*> placed(children.begin(), children.end());
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !placed.count(child)) children.push_back(child);
    }
    for (QWidget* child : children) {
        if (child->parentWidget() == &widget) visit(*child, out);
    }
}

void visit(QWidget& widget, std::vector<QWidget*>& out)
{
    if (widget.isWindow() || !widget.isVisible() || !widget.isEnabled()) return;
    if (widget.property(INERT_PROPERTY).toBool()) return;
    if (takes_tab(widget)) {
        out.push_back(&widget);
        return;
    }
    visit_children(widget, out);
}

// The last shown focus scope under `root`, or `root` itself.
QWidget& scope_of(QWidget& root)
{
    QWidget* scope = &root;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (widget->property(SCOPE_PROPERTY).toBool() && widget->isVisible()) scope = widget;
    }
    return *scope;
}

// The position in `order` of the focused widget or of the control that holds it.
std::ptrdiff_t position_of_focus(const std::vector<QWidget*>& order)
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto at = std::find(order.begin(), order.end(), widget); at != order.end())
            return at - order.begin();
        if (widget->isWindow()) break;
    }
    return -1;
}

void bring_into_view(QWidget& widget)
{
    for (QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent);
            area && area->widget() && area->widget()->isAncestorOf(&widget))
            area->ensureWidgetVisible(&widget, 0, 8);
        if (parent->isWindow()) break;
    }
}

} // namespace

std::vector<QWidget*> focus_order(QWidget& root)
{
    std::vector<QWidget*> out;
    // The scope is what holds the controls, not one of them.
    visit_children(scope_of(root), out);
    return out;
}

bool move_focus(QWidget& root, bool next)
{
    const std::vector<QWidget*> order = focus_order(root);
    if (order.empty()) return false;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t at = position_of_focus(order);
    std::ptrdiff_t to;
    if (at < 0)
        to = next ? 0 : count - 1;
    else
        to = (at + (next ? 1 : count - 1)) % count;
    QWidget* target = order[static_cast<std::size_t>(to)];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    bring_into_view(*target);
    return true;
}

bool move_focus_to_neighbour_button(QWidget& from, bool next)
{
    const std::vector<QWidget*> order = focus_order(*from.window());
    const auto at = std::find(order.begin(), order.end(), &from);
    if (at == order.end()) return false;
    if (next ? at + 1 == order.end() : at == order.begin()) return false;
    QWidget* target = next ? *(at + 1) : *(at - 1);
    const auto* box = qobject_cast<const Box*>(target);
    if (!box || !box->clickable()) return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    bring_into_view(*target);
    return true;
}

void set_focus_scope(QWidget& widget, bool scope)
{
    widget.setProperty(SCOPE_PROPERTY, scope);
}

void set_focus_inert(QWidget& widget, bool inert)
{
    if (widget.property(INERT_PROPERTY).toBool() != inert) widget.setProperty(INERT_PROPERTY, inert);
}

} // namespace tesmora::ui::kit
