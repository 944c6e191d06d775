#include "ui/body/body_editor.h"
#include "ui/body/document_text.h"
#include "ui/body/text_offsets.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tesmora::ui::body;

namespace {

// "a", "é" (2 bytes), "€" (3 bytes), "😀" (4 bytes, a surrogate pair), "b".
const std::string MIXED = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
                          "b";

} // namespace

TEST(TextOffsets, BytesAndCodeUnitsMapBothWays)
{
    struct Case
    {
        std::size_t byte;
        int position;
    };
    // Every character boundary of MIXED with its UTF-16 position.
    const Case boundaries[] = {{0, 0}, {1, 1}, {3, 2}, {6, 3}, {10, 5}, {11, 6}};
    for (const Case& c : boundaries) {
        EXPECT_EQ(utf16_position(MIXED, c.byte), c.position) << c.byte;
        EXPECT_EQ(byte_offset(MIXED, c.position), c.byte) << c.position;
    }
    EXPECT_EQ(utf16_length(MIXED), 6u);
    EXPECT_EQ(QString::fromUtf8(MIXED).size(), 6);
}

TEST(TextOffsets, OffsetsInsideACharacterFallBackToItsStart)
{
    EXPECT_EQ(utf16_position(MIXED, 2), 1);  // inside "é"
    EXPECT_EQ(utf16_position(MIXED, 8), 3);  // inside "😀"
    EXPECT_EQ(utf16_position(MIXED, 99), 6); // past the end
    EXPECT_EQ(byte_offset(MIXED, 4), 6u);    // between the two halves of the pair
    EXPECT_EQ(byte_offset(MIXED, 99), MIXED.size());
    EXPECT_EQ(byte_offset(MIXED, -3), 0u);
    const std::vector<int> many = utf16_positions(MIXED, {0, 2, 3, 8, 10, 11, 40});
    EXPECT_EQ(many, (std::vector<int>{0, 1, 2, 3, 5, 6, 6}));
}

// Characters that a QTextDocument turns into something else unless the editor takes care.
TEST(BodyEditorText, EveryCharacterComesBackAsStored)
{
    const std::string samples[] = {
        "",
        "\n",
        "\n\n",
        "line\n",
        "no\xC2\xA0"
        "break space",                             // U+00A0
        "zero\xE2\x80\x8Bwidth",                   // U+200B
        "windows\r\nline\r\nends\r\n",             // "\r\n"
        "lone\rreturn",                            // "\r"
        "line\xE2\x80\xA8separator",               // U+2028
        "paragraph\xE2\x80\xA9separator",          // U+2029
        "frame\xEF\xB7\x90marks\xEF\xB7\x91",      // U+FDD0, U+FDD1
        "emoji \xF0\x9F\x98\x80 and \xED\x9F\xBF", // a surrogate pair, U+D7FF
        "tab\there\xEF\xBB\xBF",                   // U+FEFF
        "![capture](tesmora:abc)\n\xE2\x80\x8B\n\xE2\x80\x8B\nsuite",
    };
    BodyEditor editor;
    for (const std::string& text : samples) {
        editor.set_text(text);
        // The cursor's byte counted on the document before its text is read, then read from it.
        EXPECT_EQ(stored_length(editor.document()->toRawText()), text.size());
        for (int position = 0; position < editor.document()->characterCount(); ++position) {
            QTextCursor cursor(editor.document());
            cursor.setPosition(position);
            editor.setTextCursor(cursor);
            EXPECT_EQ(editor.cursor_byte(), byte_offset(text, position)) << position;
        }
        EXPECT_EQ(editor.text(), text);
        EXPECT_EQ(document_text(*editor.document()), text);
        EXPECT_EQ(editor.cursor_byte(), byte_offset(text, editor.document()->characterCount() - 1));
    }
}

TEST(BodyEditorText, CursorMovesByByteOffsets)
{
    BodyEditor editor;
    editor.set_text("\xC3\xA9t\xC3\xA9\r\n\xF0\x9F\x98\x80x");
    editor.set_cursor_byte(3); // after "ét"
    EXPECT_EQ(editor.textCursor().position(), 2);
    EXPECT_EQ(editor.cursor_byte(), 3u);
    editor.set_cursor_byte(11); // after the emoji, past the "\r\n"
    EXPECT_EQ(editor.cursor_byte(), 11u);
    editor.insert_text("#");
    EXPECT_EQ(editor.text(), "\xC3\xA9t\xC3\xA9\r\n\xF0\x9F\x98\x80#x");
    EXPECT_EQ(editor.cursor_byte(), 12u);
}

TEST(BodyEditorText, HighlightingIsNoEdit)
{
    BodyEditor editor;
    int changes = 0;
    QObject::connect(&editor, &QPlainTextEdit::textChanged, [&] { ++changes; });
    editor.set_text("#un\ndeux #trois");
    EXPECT_EQ(changes, 1);
    editor.set_highlights({{0, 3, Qt::red, 500}, {9, 15, Qt::red, 500}});
    editor.set_highlights({{0, 3, Qt::blue, std::nullopt}});
    QTest::qWait(20);
    EXPECT_EQ(changes, 1);
    editor.insert_text("x");
    EXPECT_EQ(changes, 2);
    // The text read before new highlights is read again after the next edit.
    const std::string before = editor.text();
    editor.set_highlights({{0, 3, Qt::red, 500}});
    editor.insert_text("y");
    EXPECT_EQ(editor.text().size(), before.size() + 1);
}

TEST(BodyEditorText, LinesAreTwentyFivePixelsApart)
{
    BodyEditor editor;
    editor.resize(400, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.set_text("one\ntwo\nthree\n\xE2\x80\x8B\nfive");
    int last_top = editor.byte_rect(0).top();
    std::size_t offset = 0;
    for (const char* line : {"one", "two", "three", "\xE2\x80\x8B"}) {
        offset += std::string_view(line).size() + 1;
        const int top = editor.byte_rect(offset).top();
        EXPECT_EQ(top - last_top, LINE_HEIGHT) << line;
        last_top = top;
    }
}
