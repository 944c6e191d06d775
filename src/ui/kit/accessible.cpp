/*
 * Answers Qt's accessibility queries for the kit's widgets and for item views whose rows are read
 * as list items. Roles, states and relations live as dynamic properties on the widgets: the
 * setters write them, and the interfaces read them when asked. The installed factory,
 * kit_accessible, picks the interface class from the widget's type and those properties. Qt caches
 * the interface it made first, so a setter also drops a cached one of Qt's own, and the next query
 * goes through the factory again. A list caches its rows' interfaces and drops them when the
 * model's rows change.
 */
#include "ui/kit/accessible.h"

#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/language.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tesmora::ui::kit {

namespace {

// For the role, checked and selected properties presence matters as well as value: without the
// checked property a widget has no such state, while a stored false makes it checkable and
// unchecked.
constexpr const char* ROLE_PROPERTY = "tesmora_accessible_role";
constexpr const char* CHECKED_PROPERTY = "tesmora_accessible_checked";
constexpr const char* SELECTED_PROPERTY = "tesmora_accessible_selected";
constexpr const char* TARGET_PROPERTY = "tesmora_accessible_target";
constexpr const char* COVERS_PROPERTY = "tesmora_accessible_covers";
constexpr const char* HOLDS_COVER_PROPERTY = "tesmora_accessible_holds_cover";
constexpr const char* IN_WINDOW_PROPERTY = "tesmora_accessible_in_window";
constexpr const char* ROWS_PROPERTY = "tesmora_accessible_rows";

bool has_property(const QWidget& widget, const char* name)
{
    // Qt gives an invalid QVariant for a property never set, so a stored false, 0 or empty string
    // still counts as present.
    return widget.property(name).isValid();
}

// The window a popup read as part of one belongs to: its parent's, or (a completer's popup has no
// parent) the window of the widget that keeps the focus for it.
const QWidget* owner_window(const QWidget& popup)
{
    const QWidget* owner = popup.parentWidget() ? popup.parentWidget() : popup.focusProxy();
    return owner ? owner->window() : nullptr;
}

// A widget of the window read by WidgetAccessible: a box, an elided label, or a plain widget given a
// role or a state here.
bool presented_here(const QWidget& widget)
{
    // The rows property is not tested, because both callers settle item views before they ask
    // this.
    return qobject_cast<const Box*>(&widget) || dynamic_cast<const ElidedLabel*>(&widget) ||
           has_property(widget, ROLE_PROPERTY) || has_property(widget, CHECKED_PROPERTY) ||
           has_property(widget, SELECTED_PROPERTY) || has_property(widget, TARGET_PROPERTY) ||
           has_property(widget, COVERS_PROPERTY) || has_property(widget, HOLDS_COVER_PROPERTY);
}

// Every part of the window the kit presents. What it reads, it reads from the widget when asked.
class WidgetAccessible : public QAccessibleWidget
{
public:
    explicit WidgetAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override
    {
        const QWidget* w = widget();
        // A role given by present_as wins over the widget's type, so a clickable box presented as
        // a check box is read as a check box and not as a button.
        if (const QVariant role = w->property(ROLE_PROPERTY); role.isValid())
            return static_cast<QAccessible::Role>(role.toInt());
        if (const auto* box = qobject_cast<const Box*>(w); box && box->clickable())
            return QAccessible::Button;
        if (dynamic_cast<const ElidedLabel*>(w)) return QAccessible::StaticText;
        if (w->isWindow()) return QAccessible::Window;
        return QAccessibleWidget::role();
    }

    QString text(QAccessible::Text t) const override
    {
        const QWidget* w = widget();
        const auto* box = qobject_cast<const Box*>(w);
        // A box that is neither clickable nor given a role is a mere container and keeps Qt's own
        // name and description.
        const bool spoken_box = box && (box->clickable() || has_property(*w, ROLE_PROPERTY));
        if (t == QAccessible::Name) {
            QString name;
            // An elided label is named by its text unless an accessible name was set on it; that
            // name then wins through Qt's own lookup.
            if (spoken_box)
                name = box->spoken_label();
            else if (const auto* label = dynamic_cast<const ElidedLabel*>(w);
                     label && w->accessibleName().isEmpty())
                name = label->text();
            else
                name = QAccessibleWidget::text(t);
            // The target follows the name in quotes: the name Delete with the target Milk is read
            // as Delete “Milk” in English. A target without a name is the whole name.
            const QString target = w->property(TARGET_PROPERTY).toString();
            if (!target.isEmpty())
                name = name.isEmpty() ? quoted(target) : name + QLatin1Char(' ') + quoted(target);
            return name;
        }
        if (t == QAccessible::Description && spoken_box && w->accessibleDescription().isEmpty())
            return box->name();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (const QVariant checked = widget()->property(CHECKED_PROPERTY); checked.isValid()) {
            state.checkable = true;
            state.checked = checked.toBool();
        }
        if (const QVariant selected = widget()->property(SELECTED_PROPERTY); selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        return state;
    }

    // The count, child() and indexOfChild() each rebuild the list, so an index holds only until a
    // child is added, removed or covered, or a popup opens or closes.
    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> all = children();
        if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(all[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) return -1;
        const std::vector<QWidget*> all = children();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == child->object()) return static_cast<int>(i);
        }
        return -1;
    }

    QStringList actionNames() const override
    {
        if (!clickable()) return QAccessibleWidget::actionNames();
        // A widget with a checked state offers both actions, and doAction treats them alike.
        if (widget()->property(CHECKED_PROPERTY).isValid()) return {pressAction(), toggleAction()};
        return {pressAction()};
    }

    void doAction(const QString& action) override
    {
        if (!clickable()) return QAccessibleWidget::doAction(action);
        // Both actions emit the box's click signal and leave the checked property alone: changing
        // it is up to the click's handler, through set_checked. The cast holds because clickable()
        // has already found the widget to be a Box.
        if (action == pressAction() || action == toggleAction())
            Q_EMIT static_cast<Box*>(widget())->clicked();
    }

private:
    bool clickable() const
    {
        const auto* box = qobject_cast<const Box*>(widget());
        return box && box->clickable();
    }

    // Whether the widget is or holds something to act on: a control of its own, not its text.
    static bool holds_control(const QWidget& widget)
    {
        const auto acts = [](const QWidget& w) {
            const auto* box = qobject_cast<const Box*>(&w);
            // The mask keeps widgets reached with the Tab key: StrongFocus (11) & TabFocus (1)
            // gives 1 and counts, ClickFocus (2) gives 0 and does not.
            return (box && box->clickable()) || (w.focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        };
        if (acts(widget)) return true;
        // The search covers all descendants, so a plain widget that merely lays out a button is
        // kept and the button stays reachable through it.
        const QList<QWidget*> inside = widget.findChildren<QWidget*>();
        return std::any_of(inside.begin(), inside.end(), [&](const QWidget* w) { return acts(*w); });
    }

    // The child widgets, as Qt lists them (windows apart); while a child that covers the others is
    // shown, that child alone; a window also holds the popups read as part of it. A control (a
    // button, a check box) is read by its name: the labels and icons it is drawn with are not
    // children of it, only the controls it holds.
    std::vector<QWidget*> children() const
    {
        // A box with the window role is not treated as a control unless it is clickable, so the
        // labels in it remain children and can be read.
        const auto* box = qobject_cast<const Box*>(widget());
        const bool control =
            box &&
            (box->clickable() || (has_property(*widget(), ROLE_PROPERTY) && role() != QAccessible::Window));
        std::vector<QWidget*> all, covering;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow()) continue;
            if (control && !holds_control(*child)) continue;
            all.push_back(child);
            if (child->property(COVERS_PROPERTY).toBool() && child->isVisible()) covering.push_back(child);
        }
        // Two covers shown at once are both kept. A hidden cover does not count, so the siblings
        // come back as soon as it is hidden.
        if (!covering.empty()) all = std::move(covering);
        if (widget()->isWindow()) {
            // Popups are windows, which the loop above skips. They are added after the covers are
            // sorted out, so an open popup stays reachable while a cover hides the other children.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top != widget() && top->property(IN_WINDOW_PROPERTY).toBool() && top->isVisible() &&
                    owner_window(*top) == widget())
                    all.push_back(top);
            }
        }
        return all;
    }
};

// One row of a view, known by its number and looked up in the model at each question. It has no
// QObject of its own, so no object's destruction removes it: the list that registered it deletes
// it. The guarded view pointer and the row check in isValid() let a row whose view or place is
// gone answer as invalid instead of reaching into the model.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    RowAccessible(QAbstractItemView* view, int row) : view_(view), row_(row) {}

    int row() const { return row_; }
    const QAbstractItemView* view() const { return view_; }

    bool isValid() const override { return view_ && view_->model() && row_ < view_->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid()) return {};
        const QModelIndex at = index();
        if (t == QAccessible::Name) {
            // A model that gives an accessible text for the row is read by it; otherwise the
            // displayed text is the name.
            const QVariant spoken = at.data(Qt::AccessibleTextRole);
            return spoken.isValid() ? spoken.toString() : at.data(Qt::DisplayRole).toString();
        }
        if (t == QAccessible::Description) return at.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid()) return {};
        // visualRect is in viewport coordinates: a row at (0, 40) in a viewport whose corner is at
        // (100, 200) on the screen gives (100, 240).
        const QRect shown = view_->visualRect(index());
        return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QModelIndex at = index();
        state.selectable = true;
        state.focusable = true;
        // A model that answers this role decides the selection itself; the view's selection model
        // is asked only when the role gives nothing.
        if (const QVariant selected = at.data(ROW_SELECTED_ROLE); selected.isValid())
            state.selected = selected.toBool();
        else
            state.selected = view_->selectionModel() && view_->selectionModel()->isSelected(at);
        // The current row is the focused object only while the list itself has the keyboard: a list
        // left for another control, or a popup whose focus is its editor's, keeps its current row as
        // a place, not as the focus.
        state.focused = QApplication::focusWidget() == view_ && view_->currentIndex() == at;
        // A row scrolled out of the viewport exists but is reported invisible.
        if (!view_->isVisible() || !view_->viewport()->rect().intersects(view_->visualRect(at)))
            state.invisible = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the second base comes before the conversion to void*: that base can lie at
        // another address than `this`, and the caller takes the pointer for exactly that type.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // Pressing a row emits the view's own signal, so whatever is connected to it for keyboard
        // or mouse activation answers here too.
        if (action == pressAction() && isValid()) Q_EMIT view_->activated(index());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QModelIndex index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }

    QPointer<QAbstractItemView> view_;
    int row_;
};

// An item view whose rows are read as list items. The rows' interfaces are made when asked and
// dropped whenever the model's rows change.
class RowListAccessible : public QAccessibleWidget
{
public:
    explicit RowListAccessible(QAbstractItemView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // The rows are registered as interfaces of their own and do not go away with the list unless
    // they are deleted here.
    ~RowListAccessible() override { forget_rows(); }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Only one object is focused: the current row when there is one, else the list.
        state.focused = QApplication::focusWidget() == view() && !view()->currentIndex().isValid();
        return state;
    }

    int childCount() const override
    {
        // Counting goes through watched_model(), and child() counts first: a replaced model is
        // therefore noticed, and the old rows dropped, before the cache is searched.
        return watched_model() ? watched_model()->rowCount(view()->rootIndex()) : 0;
    }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        // The cache holds ids, not pointers: an id whose interface was deleted elsewhere looks up
        // as null, and a new row is made in its place.
        if (auto known = rows_.find(index); known != rows_.end()) {
            if (QAccessibleInterface* row = QAccessible::accessibleInterface(known->second)) return row;
        }
        auto* row = new RowAccessible(view(), index);
        // Registering puts the row in Qt's cache, where it stays until forget_rows() deletes it by
        // this id.
        rows_[index] = QAccessible::registerAccessibleInterface(row);
        return row;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        // A null child, an interface of another kind or a row of another list gives -1.
        return row && row->view() == view() ? row->row() : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The screen point is mapped to the viewport, which indexAt expects. A point over no item
        // gives null.
        const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        // Keeps to the same rule as the focused flags: a row is returned only while the list has
        // the keyboard and a current row.
        if (QApplication::focusWidget() != view() || !current.isValid()) return nullptr;
        return child(current.row());
    }

    QAccessibleInterface* parent() const override
    {
        const QWidget* list = view();
        // A list open as a popup names as its parent the window whose children() includes it, so
        // walking up and walking down the tree agree. Without an owner window, Qt's own answer is
        // used.
        if (list->isWindow() && list->property(IN_WINDOW_PROPERTY).toBool()) {
            if (const QWidget* window = owner_window(*list))
                return QAccessible::queryAccessibleInterface(const_cast<QWidget*>(window));
        }
        return QAccessibleWidget::parent();
    }

private:
    QAbstractItemView* view() const { return static_cast<QAbstractItemView*>(widget()); }

    // The view's model, watched for changes of its rows.
    QAbstractItemModel* watched_model() const
    {
        QAbstractItemModel* model = view()->model();
        // The model is compared at each call because a view can be given another at any time.
        // Replacing the watcher also ends the connections to the former model, as they were made
        // with it as their context.
        if (model != model_) {
            forget_rows();
            model_ = model;
            watcher_ = std::make_unique<QObject>();
            if (model) {
                QObject* context = watcher_.get();
                const auto forget = [this] { forget_rows(); };
                // Any change of the rows drops them all, since they are known by number: after an
                // insertion at row 0, the interface cached for row 3 would speak for what was row
                // 2.
                QObject::connect(model, &QAbstractItemModel::modelReset, context, forget);
                QObject::connect(model, &QAbstractItemModel::layoutChanged, context, forget);
                QObject::connect(model, &QAbstractItemModel::rowsInserted, context, forget);
                QObject::connect(model, &QAbstractItemModel::rowsRemoved, context, forget);
                QObject::connect(model, &QAbstractItemModel::rowsMoved, context, forget);
            }
        }
        return model;
    }

    void forget_rows() const
    {
        // The map is emptied before the interfaces are deleted, so a call that comes back to
        // child() meanwhile finds no id that is about to die. The clear() is needed because a
        // moved-from map's contents are unspecified.
        const auto rows = std::move(rows_);
        rows_.clear();
        for (const auto& [row, id] : rows)
            QAccessible::deleteAccessibleInterface(id);
    }

    // Mutable because Qt asks for children through const methods, and those fill the cache.
    mutable std::unordered_map<int, QAccessible::Id> rows_;
    mutable QPointer<QAbstractItemModel> model_;
    // Destroyed with the list's interface, it ends the connections whose lambda captured `this`.
    mutable std::unique_ptr<QObject> watcher_;
};

QAccessibleInterface* kit_accessible(const QString& class_name, QObject* object)
{
    // Qt calls a factory with the object's class name and then with those of its base classes, and
    // null passes the question on. A QLabel is thus taken by Qt's own factory under its own name
    // before the QWidget test below could match.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A view not marked by present_rows gets null and keeps Qt's interface.
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        return widget->property(ROWS_PROPERTY).toBool() ? new RowListAccessible(view) : nullptr;
    if (qobject_cast<Box*>(widget)) return new WidgetAccessible(widget);
    // Other widgets of the kit and of the screens derive from QWidget itself; a Qt widget (a label,
    // an input) keeps Qt's own interface.
    if (class_name == QLatin1String("QWidget") && presented_here(*widget))
        return new WidgetAccessible(widget);
    return nullptr;
}

bool made_here(QAccessibleInterface* accessible)
{
    return dynamic_cast<WidgetAccessible*>(accessible) || dynamic_cast<RowListAccessible*>(accessible);
}

// `changed` names the flags that changed, not their new values; a screen reader asks state() for
// those. The property must therefore be stored before this is called.
void tell_state_change(QWidget& widget, QAccessible::State changed)
{
    if (!QAccessible::isActive()) return;
    QAccessibleStateChangeEvent event(&widget, changed);
    QAccessible::updateAccessibility(&event);
}

void set_and_adopt(QWidget& widget, const char* property, const QVariant& value)
{
    // The property goes first: adopt_accessible reads it to decide whether the widget is now
    // presented by the kit.
    widget.setProperty(property, value);
    adopt_accessible(widget);
}

} // namespace

void install_accessibility()
{
    // Once per process, however many windows are made.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(kit_accessible);
        return true;
    }();
}

void adopt_accessible(QWidget& widget)
{
    install_accessibility();
    // Without assistive technology Qt makes no interface on its own; none was made too early.
    if (!QAccessible::isActive()) return;
    // This may make the interface on the spot. If so, the factory has already seen the properties,
    // and one of the kit's own ends at the next test.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    if (!accessible || made_here(accessible)) return;
    const bool ours = qobject_cast<QAbstractItemView*>(&widget) ? widget.property(ROWS_PROPERTY).toBool()
                                                                : presented_here(widget);
    // Deleting the interface cached before the widget was marked makes the next query run the
    // factory again, now with the property in place.
    if (ours) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

void present_as(QWidget& widget, QAccessible::Role role)
{
    // A missing property reads as 0, which is QAccessible::NoRole, so its presence is tested as
    // well.
    if (widget.property(ROLE_PROPERTY).toInt() == role && has_property(widget, ROLE_PROPERTY)) return;
    set_and_adopt(widget, ROLE_PROPERTY, static_cast<int>(role));
}

void set_checked(QWidget& widget, bool checked)
{
    const QVariant old = widget.property(CHECKED_PROPERTY);
    // The first call with false still goes on, because it makes the widget checkable; later calls
    // with the same value send no event.
    if (old.isValid() && old.toBool() == checked) return;
    set_and_adopt(widget, CHECKED_PROPERTY, checked);
    QAccessible::State changed;
    // True marks the flag as changed, also when the widget has just been unchecked.
    changed.checked = true;
    tell_state_change(widget, changed);
}

void set_selected(QWidget& widget, bool selected)
{
    const QVariant old = widget.property(SELECTED_PROPERTY);
    // As with the checked state, a first false is stored, since it makes the widget selectable.
    if (old.isValid() && old.toBool() == selected) return;
    set_and_adopt(widget, SELECTED_PROPERTY, selected);
    QAccessible::State changed;
    changed.selected = true;
    tell_state_change(widget, changed);
}

void set_spoken_target(QWidget& widget, const QString& target)
{
    // A first empty target is stored too, though text() adds nothing to the name for it.
    if (widget.property(TARGET_PROPERTY).toString() == target && has_property(widget, TARGET_PROPERTY))
        return;
    set_and_adopt(widget, TARGET_PROPERTY, target);
}

QString quoted(const QString& text)
{
    // No-break spaces keep the guillemets on the same line as the text; the curly quotes need
    // none.
    return theme::qtr("«\u00a0%1\u00a0»", "“%1”").arg(text);
}

void set_covers_siblings(QWidget& overlay)
{
    // The mark stays while the overlay is hidden, as children() checks its visibility at each
    // question. The overlay needs its parent before this call: only the parent it has now is
    // marked.
    overlay.setProperty(COVERS_PROPERTY, true);
    adopt_accessible(overlay);
    // The parent is the one that reads its children differently.
    if (QWidget* parent = overlay.parentWidget()) set_and_adopt(*parent, HOLDS_COVER_PROPERTY, true);
}

void present_in_window(QWidget& popup)
{
    // No interface needs replacing: the owner window's children(), and parent() for a list, read
    // the mark each time they are asked.
    popup.setProperty(IN_WINDOW_PROPERTY, true);
}

void present_rows(QAbstractItemView& view)
{
    // The mark makes the factory choose RowListAccessible for this view, whatever interface Qt had
    // made for it before.
    set_and_adopt(view, ROWS_PROPERTY, true);
}

void announce(QWidget& notification)
{
    // A notification that is still hidden is not announced, so this has to be called after it is
    // shown.
    if (!QAccessible::isActive() || !notification.isVisible()) return;
    QAccessibleEvent shown(&notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace tesmora::ui::kit
