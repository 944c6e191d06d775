// The body editor's layout as the inline blocks read it: byte offsets land on whole characters,
// past the end on the end, at the places the editor draws its cursor; lines far outside the view
// have no place.
#include "ui/body/body_editor.h"
#include "ui/inline/body_editor_geometry.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace tesmora::ui;

namespace {

struct ShownEditor
{
    ShownEditor()
    {
        box.resize(600, 400);
        body = new body::BodyEditor(&box);
        body->setGeometry(0, 0, 600, 400);
        box.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box));
    }
    QWidget box;
    body::BodyEditor* body;
};

TEST(BodyEditorGeometry, OffsetsLandOnWholeCharactersAndPastTheEndOnTheEnd)
{
    ShownEditor shown;
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\nsecond\n";
    shown.body->set_text(text);
    const auto lines = inline_blocks::line_table(text);
    const auto geometry = inline_blocks::BodyEditorGeometry::of(*shown.body, shown.box, text, lines);
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(geometry->text_area());
    for (std::size_t byte : {0u, 1u, 3u, 6u, 10u, 11u, 14u})
        ASSERT_TRUE(geometry->position(byte)) << byte;
    EXPECT_EQ(*geometry->position(2), *geometry->position(1));
    EXPECT_EQ(*geometry->position(8), *geometry->position(6));
    EXPECT_LT(geometry->position(1)->x(), geometry->position(3)->x());
    EXPECT_EQ(*geometry->position(999), *geometry->position(text.size()));
    EXPECT_EQ(geometry->position(lines[1])->y() - geometry->position(0)->y(), 25);
    EXPECT_EQ(geometry->position(text.size())->y() - geometry->position(0)->y(), 50);
    // Where the editor draws its cursor for the same offsets.
    for (std::size_t byte : {0u, 1u, 3u, 6u, 11u, 14u}) {
        const QRect cursor = shown.body->byte_rect(byte);
        EXPECT_NEAR(geometry->position(byte)->x(), cursor.left(), 2) << byte;
        EXPECT_LE(geometry->position(byte)->y(), cursor.top()) << byte;
        EXPECT_GT(geometry->position(byte)->y() + 25, cursor.bottom()) << byte;
    }
    // The emoji takes two positions of the editor's own.
    EXPECT_EQ(geometry->document_position(lines[1]), 6);
    EXPECT_EQ(geometry->document_position(6), 3);
    EXPECT_EQ(geometry->document_position(7), 3);
}

TEST(BodyEditorGeometry, LinesFarOutsideTheViewHaveNoPlace)
{
    ShownEditor shown;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "ligne\n";
    shown.body->set_text(text);
    const auto lines = inline_blocks::line_table(text);
    const auto geometry = inline_blocks::BodyEditorGeometry::of(*shown.body, shown.box, text, lines);
    ASSERT_TRUE(geometry);
    EXPECT_TRUE(geometry->position(lines[20]));
    EXPECT_FALSE(geometry->position(lines[200]));

    shown.body->hide();
    EXPECT_FALSE(inline_blocks::BodyEditorGeometry::of(*shown.body, shown.box, text, lines));
}

} // namespace
