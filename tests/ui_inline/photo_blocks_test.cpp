// The photo blocks over the body editor, in the window: drawn over their image lines at the
// photo's size, with its words, its buttons shown on hover or while the model looks, each button
// reaching its handler; following the text when it scrolls; and kept, not rebuilt, by renders
// that change nothing they show.
#include "inline_fixture.h"

#include "ui/inline/photo_block_view.h"

#include <QScrollBar>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::GENEROUS_MS;

namespace {

class PhotoBlocks : public tesmora::ui::testing::InlineTest
{
protected:
    // A note with one photo of 2000 x 1000 under a line of text, with two search words.
    store::ImageInfo note_with_photo(std::size_t lines_before = 1, std::size_t lines_after = 0)
    {
        store::Note note = add_note("Vacances", "");
        store::ImageInfo image = add_photo(note.id, 2000, 1000);
        EXPECT_TRUE(other().set_image_words(image.id, {"plage", "été"}));
        std::string body;
        for (std::size_t i = 0; i < lines_before; ++i)
            body += fmt::format("ligne {}\n", i);
        body += image_line(image) + "\nfin";
        for (std::size_t i = 0; i < lines_after; ++i)
            body += fmt::format("\nsuite {}", i);
        note.body = body;
        EXPECT_TRUE(other().save_note(note));
        note_id = note.id;
        return image;
    }

    // The block shown with its picture: the picture, decoded away from the UI thread, replaces
    // the placeholder the block was first built with, which is a change shown.
    bool shows_with_picture(const std::string& id)
    {
        return shows(id) &&
               QTest::qWaitFor(
                   [&] {
                       settle();
                       return view_->pictures.picture_loads.running() == 0;
                   },
                   GENEROUS_MS) &&
               shows(id);
    }
    std::string note_id;
};

TEST_F(PhotoBlocks, DrawnOverItsLineInBothLayoutsAndLanguages)
{
    struct Layout
    {
        int width, height;
        const char* lang;
    };
    for (const Layout& l : {Layout{1320, 840, "fr_FR.UTF-8"}, Layout{600, 800, "en_US.UTF-8"}}) {
        SCOPED_TRACE(l.width);
        lang_.emplace("LANG", l.lang);
        const store::ImageInfo image = note_with_photo();
        app::Tesmora& view = open_view(l.width, l.height);
        view.open_note(note_id);
        ASSERT_TRUE(shows("photo-" + image.id));
        QWidget* block = widget("photo-" + image.id);
        EXPECT_EQ(block->size(), QSize(520, 260));
        // 3 px under the top of the image line: the second line, 25 px each, under the editor's
        // 4 px margin.
        const QPoint viewport = body().viewport()->mapTo(block->parentWidget()->parentWidget(), QPoint(0, 0));
        EXPECT_EQ(block->y(), viewport.y() + 4 + 25 + 3);
        EXPECT_EQ(block->x(), viewport.x() + 4);
        EXPECT_EQ(texts("photo-" + image.id).filter("#").join(" "), "#plage #été");
        const QString words = QString::fromUtf8(l.width > 700 ? "Mots" : "Words");
        EXPECT_TRUE(texts("m-" + image.id).contains(words));
        close_view();
    }
}

TEST_F(PhotoBlocks, ButtonsShowOnHoverOrWhileTheModelLooksAndReachTheirHandlers)
{
    const store::ImageInfo image = note_with_photo();
    app::Tesmora& view = open_view();
    view.open_note(note_id);
    ASSERT_TRUE(shows("photo-" + image.id));
    auto* block = static_cast<inline_blocks::PhotoBlockView*>(widget("photo-" + image.id));
    EXPECT_FALSE(block->buttons_shown());
    QTest::mouseMove(block, QPoint(20, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return block->buttons_shown(); }, GENEROUS_MS));
    EXPECT_TRUE(shown_now("ia-" + image.id));

    click_id("m-" + image.id);
    EXPECT_EQ(view.shown.open_photo_id, image.id);
    view.shown.open_photo_id.reset();
    click_id("photo-" + image.id);
    EXPECT_EQ(view.shown.open_photo_id, image.id);
    view.shown.open_photo_id.reset();
    // The drawing button has a handler of its own: it does not open the viewer.
    click_id("g-" + image.id);
    EXPECT_FALSE(view.shown.open_photo_id);

    QTest::mouseMove(view.inputs.title_input);
    view.ai.ai_in_flight.insert("photo:" + image.id);
    view.render();
    settle();
    block = static_cast<inline_blocks::PhotoBlockView*>(widget("photo-" + image.id));
    EXPECT_TRUE(block->buttons_shown());
    EXPECT_TRUE(block->findChild<QWidget*>("photo-ia-anim"));
    EXPECT_FALSE(block->findChild<QWidget*>(QString::fromStdString("ia-" + image.id)));
}

TEST_F(PhotoBlocks, FollowTheTextWhenTheEditorScrollsBeforeAnyRender)
{
    const store::ImageInfo image = note_with_photo(40, 40);
    app::Tesmora& view = open_view(1320, 840);
    view.open_note(note_id);
    QScrollBar* bar = body().verticalScrollBar();
    bar->setValue(30);
    ASSERT_TRUE(shows_with_picture("photo-" + image.id));
    QWidget* block = widget("photo-" + image.id);
    const int before = block->y();
    // No event is processed between the scroll and the check: the block moved with its text.
    bar->setValue(32);
    ASSERT_EQ(bar->value(), 32);
    EXPECT_EQ(block->y(), before - 50);
    settle();
    EXPECT_EQ(widget("photo-" + image.id), block);
    EXPECT_EQ(block->y(), before - 50);
}

TEST_F(PhotoBlocks, RendersThatChangeNothingShownBuildNoWidget)
{
    const store::ImageInfo image = note_with_photo();
    app::Tesmora& view = open_view();
    view.open_note(note_id);
    ASSERT_TRUE(shows_with_picture("photo-" + image.id));
    const uint64_t built = layer().widgets_built();
    for (int i = 0; i < 5; ++i)
        view.render();
    body().moveCursor(QTextCursor::End);
    type_in_body("x");
    settle();
    EXPECT_EQ(layer().widgets_built(), built);

    // New words are shown from the reloaded records: that block alone is built again.
    ASSERT_TRUE(other().set_image_words(image.id, {"mer"}));
    view.poll_tick();
    settle();
    EXPECT_EQ(layer().widgets_built(), built + 1);
    EXPECT_EQ(texts("photo-" + image.id).filter("#").join(" "), "#mer");
}

TEST_F(PhotoBlocks, ShowAtOnceAndTheirPictureOnceDecodedAwayFromTheUiThread)
{
    const store::ImageInfo image = note_with_photo();
    app::Tesmora& view = open_view();
    view.open_note(note_id);
    view.render();
    // The first frame reads no picture file: the block stands over its line with a placeholder.
    ASSERT_TRUE(shows("photo-" + image.id));
    EXPECT_EQ(view.pictures.image_cache.file_reads(), 0u);
    // The photo's own colour (40, 120, 200) in the middle of the block.
    const auto blue_in_middle = [&] {
        QWidget* block = widget("photo-" + image.id);
        if (!block || !block->isVisible()) return false;
        const QColor c = block->grab().toImage().pixelColor(block->width() / 2, block->height() / 2);
        return std::abs(c.red() - 40) < 8 && std::abs(c.green() - 120) < 8 && std::abs(c.blue() - 200) < 8;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            view.render();
            settle();
            return blue_in_middle();
        },
        GENEROUS_MS));
    EXPECT_EQ(view.pictures.image_cache.file_reads(), 0u);
}

TEST_F(PhotoBlocks, APhotoWithoutRecordOrPictureGetsNoBlock)
{
    store::Note note = add_note("Sans photo", "![capture](tesmora:0000-1111)\nfin");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    view.render();
    EXPECT_EQ(layer().block_count(), 0u);
    EXPECT_FALSE(widget("photo-0000-1111"));
}

} // namespace
