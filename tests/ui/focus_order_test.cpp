// The order Tab follows through a window (kit::focus_order): the order of the layouts whatever the
// order the widgets were made or moved in, the floating children after those laid out, no stop
// inside a control, a shown focus scope keeping Tab inside it, an inert part passed over, and the
// arrows of a button stopping at the end of its row.
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/focus_order.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kit = tesmora::ui::kit;

namespace {

QStringList ids(const std::vector<QWidget*>& widgets)
{
    QStringList out;
    for (const QWidget* widget : widgets)
        out << widget->objectName();
    return out;
}

// A window whose widgets are made in another order than the layout shows them: the field is made
// first and moved into the panel last, as the root view's inputs are.
struct Window
{
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    QWidget* panel = new QWidget(&window);
    kit::Box* second = kit::text_button("deuxieme", "Deuxième", false, panel);
    kit::Box* first = kit::text_button("premier", "Premier", false, panel);
    kit::Box* floating = kit::icon_button("flottant", "plus", &window);

    Window()
    {
        field->setObjectName("champ");
        auto* column = new QVBoxLayout(&window);
        auto* row = new QHBoxLayout(panel);
        row->addWidget(first);
        row->addWidget(second);
        field->setParent(panel);
        row->addWidget(field);
        column->addWidget(panel);
        floating->move(0, 0);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST(FocusOrder, FollowsTheLayoutsThenTheFloatingChildren)
{
    Window w;
    EXPECT_EQ(ids(kit::focus_order(w.window)), QStringList({"premier", "deuxieme", "champ", "flottant"}));
    w.second->hide();
    EXPECT_EQ(ids(kit::focus_order(w.window)), QStringList({"premier", "champ", "flottant"}));
}

TEST(FocusOrder, MovesAroundAndBack)
{
    Window w;
    w.field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kit::move_focus(w.window, true));
    EXPECT_EQ(QApplication::focusWidget(), w.floating);
    ASSERT_TRUE(kit::move_focus(w.window, true));
    EXPECT_EQ(QApplication::focusWidget(), w.first);
    ASSERT_TRUE(kit::move_focus(w.window, false));
    EXPECT_EQ(QApplication::focusWidget(), w.floating);
}

TEST(FocusOrder, AShownScopeHoldsTabAndAnInertPartIsPassedOver)
{
    Window w;
    kit::set_focus_scope(*w.panel, true);
    EXPECT_EQ(ids(kit::focus_order(w.window)), QStringList({"premier", "deuxieme", "champ"}));
    w.panel->hide();
    EXPECT_EQ(ids(kit::focus_order(w.window)), QStringList({"flottant"}));
    w.panel->show();
    kit::set_focus_scope(*w.panel, false);
    kit::set_focus_inert(*w.panel, true);
    EXPECT_EQ(ids(kit::focus_order(w.window)), QStringList({"flottant"}));
}

TEST(FocusOrder, TheArrowsOfAButtonWalkItsRowAndStopAtTheField)
{
    Window w;
    w.first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.first, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), w.second);
    // The field is no button: the focus stays.
    QTest::keyClick(w.second, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), w.second);
    QTest::keyClick(w.second, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.first);
}

} // namespace
