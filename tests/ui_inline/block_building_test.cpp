// The inline blocks as the renderer builds them from the editor text, over a stand-in layout in
// which every line is 25 px high, every character 10 px wide, and only some lines are laid out.
#include "secrets/digest.h"
#include "ui/body/image_lines.h"
#include "ui/editor/suggestion_banners.h"
#include "ui/inline/editor_secrets.h"
#include "ui/inline/inline_block.h"

#include "ui_notes/language_guard.h"

#include <gtest/gtest.h>

#include <set>

using namespace tesmora;
using namespace tesmora::ui::inline_blocks;

namespace {

// U+200B, three bytes in UTF-8. A line holding just this character is a placeholder that keeps
// room in the editor text under an image line.
constexpr std::string_view ZWSP = "\xE2\x80\x8B";

class StandInLayout : public EditorGeometry
{
public:
    StandInLayout(std::string_view text, std::set<std::size_t> laid_out = {})
        : text_(text), laid_out_(std::move(laid_out))
    {
        lines_ = line_table(text);
    }
    std::optional<QRectF> text_area() const override { return area; }
    std::optional<QPointF> position(std::size_t byte) const override
    {
        // A byte past the end is taken as the end of the text, which keeps the loop below within
        // bounds.
        byte = std::min(byte, text_.size());
        const std::size_t line = line_of(lines_, byte);
        if (!laid_out_.empty() && !laid_out_.contains(line)) return std::nullopt;
        std::size_t chars = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é" moves x by 10 px
        // and not by 20.
        for (std::size_t i = lines_[line]; i < byte; ++i)
            chars += (static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80;
        return QPointF(4 + 10.0 * static_cast<double>(chars), 25.0 * static_cast<double>(line) - scroll);
    }
    qreal line_height() const override { return 25; }

    // Public, so that a test can move the text area or take it away.
    std::optional<QRectF> area = QRectF(0, 10, 700, 500);
    qreal scroll = 0;

private:
    std::string_view text_;
    std::vector<std::size_t> lines_;
    std::set<std::size_t> laid_out_;
};

TEST(Anchoring, LinesAndCharacterRanges)
{
    // A text always has a first line, even when it is empty, and a final line break opens one
    // more: the break at byte 6 gives the start 7.
    EXPECT_EQ(line_table(""), (std::vector<std::size_t>{0}));
    EXPECT_EQ(line_table("ab\n\ncd\n"), (std::vector<std::size_t>{0, 3, 4, 7}));
    // A byte beyond the text belongs to the last line.
    EXPECT_EQ(line_of(line_table("ab\ncd"), 99), 1u);
    // One character, whatever its length in bytes; one byte at a line break or at the end.
    const std::string text = "é\n€x\xF0\x9F\x98\x80";
    EXPECT_EQ(character_end(text, 0), 2u);
    EXPECT_EQ(character_end(text, 2), 3u);
    EXPECT_EQ(character_end(text, 3), 6u);
    EXPECT_EQ(character_end(text, 7), 11u);
    // At the end there is no character to cover, but the range still gets one byte and so is not
    // empty.
    EXPECT_EQ(character_end(text, text.size()), text.size() + 1);
}

TEST(Anchoring, AnchorsOnTheFirstLaidOutLineAndPointsAtTheBaseLine)
{
    const std::string text = "intro\nimage\nA\nB\nC\nD\nE";
    const auto lines = line_table(text);
    StandInLayout layout(text, {4, 5, 6});
    EXPECT_FALSE(inline_anchor_for_line(lines, text, 1, 0, 25, layout));
    EXPECT_FALSE(inline_anchor_for_line(lines, text, 1, 2, 25, layout));
    const auto anchor = inline_anchor_for_line(lines, text, 1, 3, 25, layout);
    ASSERT_TRUE(anchor);
    EXPECT_EQ(anchor->start, lines[4]);
    EXPECT_EQ(anchor->end, lines[4] + 1);
    EXPECT_EQ(anchor->line_point, QPointF(4, 10 + 100));
    EXPECT_EQ(anchor->block_point, QPointF(4, 10 + 100 - 75));

    layout.area.reset();
    EXPECT_FALSE(inline_anchor_for_line(lines, text, 1, 3, 25, layout));
}

TEST(PhotoBlockBuilding, SizeFollowsThePictureTheTextAreaAndTheRoomOnTheRight)
{
    struct Case
    {
        std::pair<uint32_t, uint32_t> picture;
        qreal area_width;
        std::optional<qreal> room;
        QSizeF size;
    };
    // The width is at most 520, then limited by the room on the right but not below 80, as the
    // room of 50 shows. With no room given, an area of 200 leaves 184. Height follows the
    // proportions, a small picture is not enlarged, and a size of 0 by 0 becomes 1 by 1.
    const Case cases[] = {
        {{2000, 1000}, 900, 700, {520, 260}}, {{2000, 1000}, 900, 300, {300, 150}},
        {{2000, 1000}, 900, 50, {80, 40}},    {{2000, 1000}, 200, std::nullopt, {184, 92}},
        {{0, 0}, 900, 700, {1, 1}},           {{300, 600}, 900, 700, {300, 600}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(photo_block_size(c.picture, c.area_width, c.room), c.size)
            << c.picture.first << " " << c.room.value_or(-1);
}

TEST(PhotoBlockBuilding, OneBlockPerKnownPhotoFromWhicheverOfItsLinesIsLaidOut)
{
    std::string text = "titre\n![capture](tesmora:aa-11)\n";
    for (int i = 0; i < 5; ++i)
        text += std::string(ZWSP) + "\n";
    text += "suite\n![capture](tesmora:bb-22)\nfin";
    const EditorText editor_text(text);
    StandInLayout layout(text, {5, 6, 7, 8, 9});
    std::vector<InlineBlock> blocks;
    std::vector<std::string> asked;
    append_photo_blocks(blocks, editor_text, layout, 900,
                        [&](std::string_view id) -> std::optional<PhotoSource> {
                            asked.emplace_back(id);
                            PhotoSource source;
                            // Scaled to the 520 px limit, 1040 by 780 becomes 520 by 390.
                            source.size = {1040, 780};
                            source.words = {"plage"};
                            // One pixel will do, as the block takes its size from source.size and
                            // not from the image.
                            source.picture = [](QSizeF) {
                                return std::make_shared<const QImage>(1, 1, QImage::Format_RGB32);
                            };
                            return source;
                        });
    // Only the last two placeholder lines of the first photo are laid out: the block stands at
    // the image line all the same, k = 4 lines above its anchor; the second photo's line is laid
    // out too.
    ASSERT_EQ(blocks.size(), 2u);
    const auto& first = std::get<PhotoBlock>(blocks[0].content);
    EXPECT_EQ(first.image_id, "aa-11");
    // The top is the text area's 10, one line of 25 for the image line's place, and a gap of 3.
    EXPECT_EQ(first.rect, QRectF(4, 10 + 25 + 3, 520, 390));
    ASSERT_TRUE(blocks[0].anchor);
    EXPECT_EQ(blocks[0].anchor->start, editor_text.lines[5]);
    EXPECT_EQ(blocks[0].anchor->fallback, QPointF(4, 10 + 125));
    EXPECT_EQ(blocks[0].element_id(), "photo-aa-11");
    // Each photo is looked up once, in text order, however many of its lines are laid out.
    EXPECT_EQ(asked, (std::vector<std::string>{"aa-11", "bb-22"}));

    // An unknown photo or one without a readable picture has no block.
    blocks.clear();
    append_photo_blocks(blocks, editor_text, layout, 900, [](std::string_view) { return std::nullopt; });
    EXPECT_TRUE(blocks.empty());
}

TEST(SecretBlocks, OverlaysForConfirmedPasswordsAndOneCopyButtonPerLine)
{
    // The button labels compared below depend on the language.
    ui::testing::LanguageGuard french("fr");
    const std::string text =
        "mdp : Xy7#kq9Lm2!\nencore Xy7#kq9Lm2! ici\nlogin: bob\nmarie@exemple.fr\nautre: Zz9!kq9Lm2";
    const auto hits = secrets::detect_secrets(text);
    ASSERT_GE(hits.size(), 4u);
    records::SecretMarks marks;
    // Marks hold digests of the values, so one mark covers each occurrence of the same password.
    // "bob" is marked neither way and still gets its button: a user name needs no confirmation.
    marks.yes = {secrets::short_digest("Xy7#kq9Lm2!")};
    marks.no = {secrets::short_digest("marie@exemple.fr")};
    const EditorText editor_text(text);
    StandInLayout layout(text);
    std::vector<InlineBlock> blocks;
    append_secret_blocks(blocks, editor_text, layout, hits, marks, std::nullopt);

    std::vector<std::string> ids;
    for (const auto& block : blocks)
        ids.push_back(block.element_id());
    // Both occurrences of the confirmed password are masked, each line with one copy button;
    // the e-mail declared not secret and the unconfirmed password get nothing.
    ASSERT_EQ(ids, (std::vector<std::string>{"secret-0", "copier-0", "secret-1", "copier-1", "copier-2"}));
    // Six characters, "mdp : ", come before the value, so it starts at 4 + 60; its 11 characters
    // take 110 px.
    const auto& overlay = std::get<SecretOverlay>(blocks[0].content);
    // From 2 px before the first character to 6 px after the last, one line high less 2 px.
    EXPECT_EQ(overlay.rect, QRectF(4 + 60 - 2, 10 + 1, 110 + 8, 23));
    const auto& copy = std::get<CopyButton>(blocks[1].content);
    // The button stands 12 px after the end of the whole line, here 17 characters, and not after
    // the secret.
    EXPECT_EQ(copy.top_left, QPointF(4 + 170 + 12, 10 + 1));
    EXPECT_EQ(copy.label, "Mot de passe");
    EXPECT_EQ(std::get<CopyButton>(blocks[4].content).label, "Utilisateur");
    EXPECT_EQ(std::get<CopyButton>(blocks[4].content).value, "bob");

    // Pointing at one occurrence reveals them all.
    blocks.clear();
    // The last argument is the digest of the value pointed at, and not a position, so blocks 0 and
    // 2 are both revealed.
    append_secret_blocks(blocks, editor_text, layout, hits, marks, marks.yes.front());
    EXPECT_TRUE(std::get<SecretOverlay>(blocks[0].content).revealed);
    EXPECT_TRUE(std::get<SecretOverlay>(blocks[2].content).revealed);
}

TEST(SecretBlocks, UserNameBeforeAPasswordOnOneLineTakesTheLinesButton)
{
    ui::testing::LanguageGuard english("en");
    const std::string text = "user = admin Ab1!x?yz";
    const auto hits = secrets::detect_secrets(text);
    ASSERT_EQ(hits.size(), 2u);
    ASSERT_EQ(hits[0].kind, secrets::SecretKind::UserName);
    records::SecretMarks marks;
    marks.yes = {secrets::short_digest("Ab1!x?yz"), secrets::short_digest("admin")};
    std::vector<InlineBlock> blocks;
    const EditorText editor_text(text);
    StandInLayout layout(text);
    append_secret_blocks(blocks, editor_text, layout, hits, marks, std::nullopt);
    // Two hits on one line could give two buttons; the first hit has it, so the password gets its
    // overlay and no "copier-1".
    ASSERT_EQ(blocks.size(), 2u);
    // The user name in "yes" is still a user name: a button, no overlay.
    EXPECT_EQ(blocks[0].element_id(), "copier-0");
    EXPECT_EQ(std::get<CopyButton>(blocks[0].content).label, "Username");
    EXPECT_EQ(blocks[1].element_id(), "secret-1");
}

TEST(SecretBlocks, LinesThatAreNotLaidOutGetNothing)
{
    const std::string text = "a\nmdp : Xy7#kq9Lm2!";
    records::SecretMarks marks;
    marks.yes = {secrets::short_digest("Xy7#kq9Lm2!")};
    std::vector<InlineBlock> blocks;
    const EditorText editor_text(text);
    StandInLayout layout(text, {0});
    append_secret_blocks(blocks, editor_text, layout, secrets::detect_secrets(text), marks, std::nullopt);
    EXPECT_TRUE(blocks.empty());
}

TEST(SecretBlocks, TheStoredBodysSecretsMoveToTheirPlacesInTheEditorText)
{
    std::string text = "a\n![capture](tesmora:aa-11)\n";
    for (int i = 0; i < 3; ++i)
        text += std::string(ZWSP) + "\n";
    // A line ending in "\r\n" and an empty line are in the text to show that they do not upset the
    // matching of stored lines with editor lines.
    text += "mdp : Xy7#kq9Lm2!\nlogin: bob\r\n\nmarie@exemple.fr";
    const std::string stored = ui::body::strip_placeholder_lines(text);
    const auto moved = secrets_in_editor_text(text, stored, secrets::detect_secrets(stored));
    ASSERT_TRUE(moved);
    // Three placeholder lines take 3 * 4 = 12 bytes of the editor text. The moved hits must equal
    // those found by searching that text directly, offsets included.
    EXPECT_EQ(*moved, secrets::detect_secrets(text));
    EXPECT_EQ(moved->size(), 3u);

    // A U+200B typed inside a line makes its stored line differ: no shortcut then.
    text += std::string(ZWSP);
    EXPECT_FALSE(secrets_in_editor_text(text, ui::body::strip_placeholder_lines(text), {}));
}

TEST(SplitMarkers, AtTheFirstLineOfEveryPartButTheFirst)
{
    const std::string body = "# Un\ntexte\n# Deux\nplus\n\n# Trois\nfin";
    auto segments = analysis::topic_segments(body);
    ASSERT_EQ(segments.size(), 3u);
    const EditorText editor_text(body);
    StandInLayout layout(body);
    // The area starts at 30, so the marker can begin 24 px to its left, at 6, and its width of 724
    // still ends at the area's right edge, 730.
    layout.area = QRectF(30, 10, 700, 500);
    std::vector<InlineBlock> blocks;
    append_split_markers(blocks, editor_text, layout, segments);
    ASSERT_EQ(blocks.size(), 2u);
    // After a blank line the marker sits in it, half a line up; otherwise 2 px above the line.
    EXPECT_EQ(std::get<SplitMarker>(blocks[0].content).rect, QRectF(6, 10 + 50 - 2 - 8, 724, 16));
    EXPECT_EQ(std::get<SplitMarker>(blocks[1].content).rect, QRectF(6, 10 + 125 - 12.5 - 8, 724, 16));
    // With no room left of the text the scissors keep to the box's edge.
    layout.area = QRectF(10, 10, 700, 500);
    blocks.clear();
    append_split_markers(blocks, editor_text, layout, segments);
    // 10 - 24 would be negative, so the left edge stops at 0 and the width shrinks to 710, keeping
    // the right edge in place.
    EXPECT_EQ(std::get<SplitMarker>(blocks[0].content).rect, QRectF(0, 10 + 50 - 2 - 8, 710, 16));
    EXPECT_EQ(blocks[0].element_id(), "");
    // Two markers of one text must still be told apart by their keys.
    EXPECT_NE(blocks[0].key(), blocks[1].key());
}

TEST(SecretDotsLayout, CountStepAndWidth)
{
    EXPECT_EQ(dot_count(100), 4u);
    EXPECT_EQ(dot_count(30), 2u);
    const auto dots = dots_at(100, 23, 0);
    ASSERT_EQ(dots.size(), 4u);
    EXPECT_DOUBLE_EQ(dots[0].rect.width(), 10.5);
    // The second dot starts one step of 21 px after the 8 px margin, then sways by 2.5 * sin(2.1).
    // The sway is subtracted to compare the resting place.
    EXPECT_DOUBLE_EQ(dots[1].rect.left() - 2.5 * std::sin(2.1), 21 + 8);
    // The top is 3 px above the middle of the 23 px box, at 8.5; at time 0 the first dot has no
    // vertical shift.
    EXPECT_DOUBLE_EQ(dots[0].rect.top(), 23 / 2.0 - 3);
    EXPECT_DOUBLE_EQ(dots[0].alpha, 0.9);
    EXPECT_EQ(dots_at(30, 23, 0.5).front().rect.width(), 6);
}

TEST(BannerTexts, MaskedValuesAndTopicLabels)
{
    EXPECT_EQ(ui::editor::masked_value("Xy7#kq9Lm2!"), "Xy7•••");
    EXPECT_EQ(ui::editor::masked_value("ab"), "ab•••");
    // Three characters are kept, not three bytes: "éèà" already takes six. A shorter value is
    // shown whole before the dots.
    EXPECT_EQ(ui::editor::masked_value("éèàù"), "éèà•••");
    analysis::TopicSegment tagged, untitled;
    tagged.tags = {"alpha", "beta"};
    untitled.title = "Courses";
    // Of several tags only the first names the topic; a part without tags goes by its title, in
    // French quotation marks.
    EXPECT_EQ(ui::editor::banner_labels({tagged, untitled}),
              (std::vector<std::string>{"#alpha", "« Courses »"}));
}

} // namespace
