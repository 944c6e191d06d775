#pragma once
// What assistive technology reads of the window's own widgets: a screen reader asks Qt's
// accessibility interfaces (on Linux through AT-SPI) for each object's role, name, description and
// states. Qt presents its own widgets; the ones made here (boxes, elided labels, the panels that hold
// them, the rows of the item views) are presented by interfaces that read the widget each time they
// are asked, so that what a render changes (a label, a lit row, a check) is what is read next.
//
// The interface of a widget is made once and kept by Qt, sometimes while the widget is still being
// constructed: adopt_accessible() at the end of a constructor drops one made too early.

#include <QAccessible>
#include <QString>

class QAbstractItemView;
class QWidget;

namespace tesmora::ui::kit {

// Registers the interfaces of the kit's widgets with Qt; once per process, later calls do nothing.
void install_accessibility();

// Installs the interfaces, and drops an interface Qt made for `widget` before it was what it is
// now (while its base class was being constructed), so that the next question makes the right one.
void adopt_accessible(QWidget& widget);

// The role the widget is read as, in place of its default: a clickable box is a button, another box
// or panel a plain part of the window, a top-level window a frame.
void present_as(QWidget& widget, QAccessible::Role role);

// The checked state of a check box or of one option among several (RadioButton): the widget is
// checkable from then on. A change is told to assistive technology.
void set_checked(QWidget& widget, bool checked);
// The selected state of a tab or an item: the widget is selectable from then on. A change is told.
void set_selected(QWidget& widget, bool selected);

// What the control acts on, said after its label: "Restaurer « Courses »". Empty: nothing.
void set_spoken_target(QWidget& widget, const QString& target);
// A target in the interface language's quotation marks.
QString quoted(const QString& text);

// While `overlay` is shown it covers its siblings: its parent is read as holding it alone, so that
// nothing under it is read.
void set_covers_siblings(QWidget& overlay);

// A popup window shown over another window (the completion menu): it is read as a part of the window
// it belongs to (the window of its parent widget, or of the widget its focus goes to), while Qt leaves
// popups out of the application's tree.
void present_in_window(QWidget& popup);

// The rows of an item view with one column, read as list items: named by their
// Qt::AccessibleTextRole (else Qt::DisplayRole), described by Qt::AccessibleDescriptionRole,
// selected as ROW_SELECTED_ROLE says (else as the selection model does), and focused only while the
// view itself has the focus.
void present_rows(QAbstractItemView& view);
inline constexpr int ROW_SELECTED_ROLE = Qt::UserRole + 40;

// Tells assistive technology that a notification (the toast) shows a new text, so that it is said
// again though it was shown already.
void announce(QWidget& notification);

} // namespace tesmora::ui::kit
