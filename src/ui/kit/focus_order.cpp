#include "ui/kit/focus_order.h"

#include "ui/kit/box.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace tesmora::ui::kit {

namespace {

constexpr const char* SCOPE_PROPERTY = "tesmora_focus_scope";
constexpr const char* INERT_PROPERTY = "tesmora_focus_inert";
constexpr const char* HOME_PROPERTY = "tesmora_focus_home";
constexpr const char* REGION_PROPERTY = "tesmora_focus_region";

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

// The controls found, in order; where the marker stands (a part left out), a null.
struct Walk
{
    std::vector<QWidget*>& out;
    const QWidget* marker = nullptr;
};

void visit(QWidget& widget, Walk& walk);

// The widget's children in the order of its layout, then those it places itself (floating buttons,
// overlays) in the order they were made.
void visit_children(QWidget& widget, Walk& walk)
{
    std::vector<QWidget*> children;
    if (QLayout* layout = widget.layout()) layout_widgets(*layout, children);
    const std::unordered_set<QWidget*> placed(children.begin(), children.end());
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !placed.count(child)) children.push_back(child);
    }
    for (QWidget* child : children) {
        if (child->parentWidget() == &widget) visit(*child, walk);
    }
}

void visit(QWidget& widget, Walk& walk)
{
    if (&widget == walk.marker) {
        walk.out.push_back(nullptr);
        return;
    }
    if (widget.isWindow() || !widget.isVisible() || !widget.isEnabled()) return;
    if (widget.property(INERT_PROPERTY).toBool()) return;
    if (takes_tab(widget)) {
        walk.out.push_back(&widget);
        return;
    }
    visit_children(widget, walk);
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

// The region the widget lies in: its nearest parent marked as one, or its window.
const QWidget* region_of(const QWidget& widget)
{
    const QWidget* at = &widget;
    for (; at && !at->isWindow(); at = at->parentWidget()) {
        if (at->property(REGION_PROPERTY).toBool()) return at;
    }
    return at;
}

// An element id of a list's control ("restaurer-2"): its name and its position; a null name when the
// id has no position.
std::pair<QStringView, long long> split_indexed_id(const QString& id)
{
    const qsizetype dash = id.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0 || dash + 1 == id.size()) return {QStringView(), -1};
    bool number = false;
    const long long index = QStringView(id).mid(dash + 1).toLongLong(&number);
    if (!number || index < 0) return {QStringView(), -1};
    return {QStringView(id).left(dash), index};
}

// The shown control of the same list as `id` nearest to its position: the one that came before it
// first (the last row gone, the one above takes its place), else the one after.
QWidget* same_list_control(const std::vector<QWidget*>& order, const QString& id)
{
    const auto [name, index] = split_indexed_id(id);
    if (name.isNull()) return nullptr;
    QWidget* before = nullptr;
    QWidget* after = nullptr;
    long long before_at = -1, after_at = -1;
    for (QWidget* widget : order) {
        const auto [other, at] = split_indexed_id(widget->objectName());
        if (other.isNull() || other != name) continue;
        if (at < index && at > before_at) {
            before = widget;
            before_at = at;
        } else if (at > index && (after_at < 0 || at < after_at)) {
            after = widget;
            after_at = at;
        }
    }
    return before ? before : after;
}

// The focus order with a null where `marker` stands.
std::vector<QWidget*> order_around(QWidget& root, const QWidget& marker)
{
    std::vector<QWidget*> out;
    Walk walk{out, &marker};
    visit_children(scope_of(root), walk);
    return out;
}

// The topmost of the focused widget's parents that is hidden (below `root`), or the widget itself.
QWidget* hidden_part(QWidget& root, QWidget& focused)
{
    QWidget* part = &focused;
    while (part->parentWidget() && part->parentWidget() != &root && !part->parentWidget()->isVisible())
        part = part->parentWidget();
    return part;
}

// Remembers, for the press that took it, which control lost the focus to a click on the widget that
// holds it (the root view).
class ClickFocusKeeper : public QObject
{
public:
    explicit ClickFocusKeeper(QWidget& root) : QObject(&root)
    {
        setObjectName(QString::fromLatin1(NAME));
        root.installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && takes_tab(*now)) last_control_ = now;
        });
    }

    static constexpr const char* NAME = "tesmora-click-focus-keeper";

    // The keeper of `holder`, if it has one (the class has no meta-object of its own to cast by).
    static ClickFocusKeeper* of(const QWidget& holder)
    {
        QObject* found = holder.findChild<QObject*>(QString::fromLatin1(NAME), Qt::FindDirectChildrenOnly);
        return dynamic_cast<ClickFocusKeeper*>(found);
    }

    QWidget* take() { return std::exchange(taken_from_, nullptr); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && last_control_ && last_control_ != watched &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            taken_from_ = last_control_;
            // Only the press being delivered may give it back.
            QTimer::singleShot(0, this, [this] { taken_from_ = nullptr; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> last_control_;
    QPointer<QWidget> taken_from_;
};

} // namespace

std::vector<QWidget*> focus_order(QWidget& root)
{
    std::vector<QWidget*> out;
    Walk walk{out};
    // The scope is what holds the controls, not one of them.
    visit_children(scope_of(root), walk);
    return out;
}

QWidget* control_near(QWidget& root, const QWidget& part)
{
    const std::vector<QWidget*> order = order_around(root, part);
    const auto at = std::find(order.begin(), order.end(), nullptr);
    if (at == order.end()) return nullptr;
    if (at != order.begin()) return *(at - 1);
    return at + 1 != order.end() ? *(at + 1) : nullptr;
}

void give_focus(QWidget& control)
{
    // Tab would select the whole text of an input.
    control.setFocus(qobject_cast<QLineEdit*>(&control) ? Qt::OtherFocusReason : Qt::TabFocusReason);
    bring_into_view(control);
}

void FocusReturn::remember(QWidget& control)
{
    clear();
    window_ = control.window();
    control_ = &control;
    id_ = control.objectName();
    region_ = region_of(control);
    const std::vector<QWidget*> order = order_around(*window_, control);
    const auto at = std::find(order.begin(), order.end(), nullptr);
    if (at == order.end()) return;
    for (auto before = at; before != order.begin();)
        before_.emplace_back(*--before);
    for (auto after = at + 1; after != order.end(); ++after)
        after_.emplace_back(*after);
}

bool FocusReturn::give_back() const
{
    if (!window_) return false;
    const std::vector<QWidget*> order = focus_order(*window_);
    const auto shown = [&](const QWidget* widget) {
        return widget && std::find(order.begin(), order.end(), widget) != order.end();
    };
    QWidget* target = shown(control_) ? control_.data() : nullptr;
    if (!target && !id_.isEmpty()) {
        const auto same = std::find_if(order.begin(), order.end(),
                                       [this](const QWidget* widget) { return widget->objectName() == id_; });
        if (same != order.end()) target = *same;
    }
    if (!target && !id_.isEmpty()) target = same_list_control(order, id_);
    // The nearest of its neighbours in its own region first, the one before it first; nothing of
    // its region left, the place the window is at (rather than whatever comes next: the new-note
    // button, which Space would press unseen); then any neighbour.
    const auto nearest = [&](bool same_region) -> QWidget* {
        for (const auto* around : {&before_, &after_}) {
            for (const QPointer<QWidget>& widget : *around) {
                if (shown(widget) && (region_of(*widget) == region_) == same_region) return widget;
            }
        }
        return nullptr;
    };
    if (!target) target = nearest(true);
    if (!target) {
        const auto home = std::find_if(order.begin(), order.end(), [](const QWidget* widget) {
            return widget->property(HOME_PROPERTY).toBool();
        });
        if (home != order.end()) target = *home;
    }
    if (!target) target = nearest(false);
    if (!target) return false;
    give_focus(*target);
    return true;
}

void keep_focus_on_button_clicks(QWidget& root)
{
    if (!ClickFocusKeeper::of(root)) new ClickFocusKeeper(root);
}

void give_back_focus_taken_by_click(QWidget& pressed)
{
    for (QWidget* holder = pressed.parentWidget(); holder; holder = holder->parentWidget()) {
        ClickFocusKeeper* keeper = ClickFocusKeeper::of(*holder);
        if (!keeper) continue;
        QWidget* focused = QApplication::focusWidget();
        QWidget* back = keeper->take();
        if (!back || focused != holder || !back->isVisible() || !back->isEnabled()) return;
        // As from a popup: a box's ring is as it was, an input keeps its selection and cursor.
        back->setFocus(Qt::PopupFocusReason);
        return;
    }
}

bool move_focus(QWidget& root, bool next)
{
    const std::vector<QWidget*> order = focus_order(root);
    if (order.empty()) return false;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const std::ptrdiff_t at = position_of_focus(order);
    if (QWidget* focused = QApplication::focusWidget();
        at < 0 && focused && root.isAncestorOf(focused) && !focused->isVisible()) {
        // The focused control is being hidden with its part of the window.
        if (QWidget* near = control_near(root, *hidden_part(root, *focused))) {
            give_focus(*near);
            return true;
        }
    }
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

void set_focus_region(QWidget& region)
{
    region.setProperty(REGION_PROPERTY, true);
}

void set_focus_home(QWidget& control, bool home)
{
    if (control.property(HOME_PROPERTY).toBool() != home) control.setProperty(HOME_PROPERTY, home);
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
