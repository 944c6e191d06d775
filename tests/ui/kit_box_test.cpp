/*
 * Checks how clickable boxes answer the keyboard, the mouse and assistive technology. Each test
 * builds its own Row, a shown window whose text field starts with the focus, then sends input to a
 * box and counts its clicked signals with a QSignalSpy. The tests about focus depend on that
 * starting point.
 */
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kit = tesmora::ui::kit;

namespace {

// A window with a text field and, after it, two clickable boxes and a box that is not clickable.
struct Row
{
    QWidget window;
    // Parented to window, which is declared first and so already constructed; its destructor
    // deletes the widgets. Qt's default Tab order follows the order of creation, here the order of
    // these members.
    QLineEdit* field = new QLineEdit(&window);
    kit::Box* first = kit::text_button("premier", "Premier", true, &window);
    kit::Box* plain = new kit::Box(&window);
    kit::Box* second = kit::icon_button("second", "plus", &window);

    Row()
    {
        auto* layout = new QHBoxLayout(&window);
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (QWidget* w : {static_cast<QWidget*>(field), static_cast<QWidget*>(first),
                           static_cast<QWidget*>(plain), static_cast<QWidget*>(second)})
            layout->addWidget(w);
        second->setAccessibleName("Nouvelle note");
        window.show();
        field->setFocus();
        // EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST(ClickableBox, TabReachesEveryClickableBoxAndSpaceOrEnterClicksIt)
{
    Row row;
    QSignalSpy first_clicks(row.first, &kit::Box::clicked);
    QSignalSpy second_clicks(row.second, &kit::Box::clicked);

    QTest::keyClick(row.field, Qt::Key_Tab);
    // keyClick delivers to the widget it is given, focused or not, so only this check proves that
    // Tab arrived here.
    ASSERT_TRUE(row.first->hasFocus());
    QTest::keyClick(row.first, Qt::Key_Space);
    QTest::keyClick(row.first, Qt::Key_Return);
    EXPECT_EQ(first_clicks.count(), 2);

    // The box that is not clickable is passed over.
    QTest::keyClick(row.first, Qt::Key_Tab);
    ASSERT_TRUE(row.second->hasFocus());
    // Key_Enter is the keypad's key, distinct from the Key_Return sent above.
    QTest::keyClick(row.second, Qt::Key_Enter);
    EXPECT_EQ(second_clicks.count(), 1);
    EXPECT_EQ(first_clicks.count(), 2);
}

TEST(ClickableBox, AMouseClickLeavesTheFocusWhereItWas)
{
    Row row;
    QSignalSpy clicks(row.first, &kit::Box::clicked);
    QTest::mouseClick(row.first, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(row.field->hasFocus());
}

TEST(ClickableBox, IsAnnouncedAsAButtonNamedByItsLabelAndPressedByItsAction)
{
    Row row;
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(row.first);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), "Premier");
    // An icon alone says nothing: the name set on the box is what is announced.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(row.second)->text(QAccessible::Name), "Nouvelle note");
    EXPECT_NE(QAccessible::queryAccessibleInterface(row.plain)->role(), QAccessible::Button);

    QSignalSpy clicks(row.first, &kit::Box::clicked);
    ASSERT_NE(first->actionInterface(), nullptr);
    first->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks.count(), 1);
}
