// A picture pasted into a note, drawn on from its block in the editor: "Gribouiller" opens the
// drawing view over it, "Terminé" stores the strokes, and the block, the photo grid and the
// timeline show them at once, in both languages and both layouts.
#include "photos_fixture.h"

#include "ui/body/body_editor.h"
#include "ui/body/image_lines.h"
#include "ui/inline/photo_block_view.h"
#include "ui/jobs/paste_picture_task.h"
#include "ui/scribble/scribble_geometry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QThreadPool>

#include <filesystem>

namespace tesmora::ui::app::testing {
namespace {

class PastedPhoto : public PhotosTest
{
protected:
    body::BodyEditor& body() { return *body::as_body_editor(view_->inputs.body_editor); }

    bool shows(const std::string& id)
    {
        return QTest::qWaitFor(
            [&] {
                view_->render();
                QCoreApplication::processEvents();
                QWidget* found = element(id.c_str());
                return found && found->isVisible();
            },
            GENEROUS_MS);
    }

    // How many pixels of the element, as it paints itself now, are the red of the first swatch.
    int red_pixels(const std::string& id)
    {
        QWidget* found = element(id.c_str());
        if (!found) return -1;
        const QImage shot = found->grab().toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 230 && c.green() < 100 && c.blue() < 90) ++count;
            }
        }
        return count;
    }

    // Puts a solid red PNG on the clipboard and pastes it into the open note's body (at its end,
    // or at the cursor), with every paste held at its start until `release_pastes`.
    void paste_held(int width, int height, bool at_end = true)
    {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"),
                      QByteArray::fromStdString(ui::testing::png_bytes(width, height, QColor(255, 0, 0))));
        QGuiApplication::clipboard()->setMimeData(data);
        jobs::hold_pastes(true);
        held_ = true;
        if (at_end) body().moveCursor(QTextCursor::End);
        body().paste();
    }
    void release_pastes()
    {
        jobs::hold_pastes(false);
        held_ = false;
    }
    void TearDown() override
    {
        if (held_) release_pastes();
        QThreadPool::globalInstance()->waitForDone();
        PhotosTest::TearDown();
    }

    std::optional<records::ImageInfo> stored_now(const std::string& id)
    {
        auto info = other().get_image(id);
        return info && *info ? std::optional(**info) : std::nullopt;
    }

    bool held_ = false;
};

TEST_F(PastedPhoto, ABigPictureShowsItsLineAndAPlaceholderAtOnceAndThePictureOnceStored)
{
    const records::Note note = add_note("Chantier", "avant");
    Tesmora& v = open_view();
    v.open_note(note.id);
    settle();
    paste_held(4000, 3000);
    // The paste returned while its encoding had not even begun: the line, its placeholder lines
    // and the block are there already, over no stored photo yet.
    ASSERT_TRUE(v.shown.pasted_image_id);
    const std::string id = *v.shown.pasted_image_id;
    const std::string text = body().text();
    const std::string line = "![capture](tesmora:" + id + ")";
    ASSERT_NE(text.find(line), std::string::npos);
    EXPECT_GT(text.size(), body::strip_placeholder_lines(text).size());
    EXPECT_FALSE(stored_now(id));
    const std::string block = "photo-" + id;
    ASSERT_TRUE(shows(block));
    EXPECT_EQ(red_pixels(block), 0);
    EXPECT_TRUE(v.editing.dirty);

    release_pastes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored_now(id).has_value(); }, GENEROUS_MS));
    EXPECT_EQ(stored_now(id)->note_id, note.id);
    EXPECT_EQ(v.image_size(id), (std::pair<uint32_t, uint32_t>{4000, 3000}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            v.render();
            QCoreApplication::processEvents();
            return red_pixels(block) > 0;
        },
        GENEROUS_MS));
    EXPECT_TRUE(v.pictures.pastes_in_flight.empty());
    EXPECT_FALSE(v.message.toast);
}

TEST_F(PastedPhoto, ClosingTheWindowDuringAPasteLosesNeitherTheLineNorThePhoto)
{
    const records::Note note = add_note("Chantier", "avant");
    Tesmora& v = open_view();
    v.open_note(note.id);
    settle();
    paste_held(1200, 900);
    ASSERT_TRUE(v.shown.pasted_image_id);
    const std::string id = *v.shown.pasted_image_id;
    close_view();
    // The window saved the line as it closed; the photo is stored once the paste ends, which the
    // application waits for before it exits.
    release_pastes();
    QThreadPool::globalInstance()->waitForDone();
    auto saved = other().get_note(note.id);
    ASSERT_TRUE(saved && *saved);
    EXPECT_NE((*saved)->body.find("![capture](tesmora:" + id + ")"), std::string::npos);
    const auto photo = stored_now(id);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->note_id, note.id);
    EXPECT_EQ(shown_pixel(id, 600, 450), QColor(255, 0, 0));
    EXPECT_EQ(QImage(QString::fromStdString(other().original_image_path(id)->string())).size(),
              QSize(1200, 900));
}

TEST_F(PastedPhoto, APasteThatCannotBeStoredTakesItsLineOutAndSaysWhy)
{
    // The user stays in the note, or opens another one before the paste ends.
    for (const bool moved_on : {false, true}) {
        SCOPED_TRACE(moved_on ? "in another note" : "in the note");
        const records::Note note = add_note("Chantier", "avant");
        const records::Note other_note = add_note("Autre", "rien");
        Tesmora& v = open_view();
        v.open_note(note.id);
        settle();
        exec("CREATE TRIGGER refuse_new_images BEFORE INSERT ON images BEGIN SELECT RAISE(ABORT, 'disque "
             "plein'); END");
        paste_held(400, 300);
        ASSERT_TRUE(v.shown.pasted_image_id);
        const std::string id = *v.shown.pasted_image_id;
        if (moved_on) {
            v.open_note(other_note.id);
            settle();
            ASSERT_NE(other().get_note(note.id).value()->body.find(id), std::string::npos);
        }
        release_pastes();
        ASSERT_TRUE(QTest::qWaitFor([&] { return v.pictures.pastes_in_flight.empty(); }, GENEROUS_MS));
        settle();
        EXPECT_FALSE(v.shown.pasted_image_id);
        EXPECT_NE(toast().find("disque plein"), std::string::npos) << toast();
        EXPECT_FALSE(element(("photo-" + id).c_str()));
        if (!moved_on) {
            EXPECT_EQ(body().text(), "avant");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !v.editing.dirty; }, GENEROUS_MS));
        } else {
            EXPECT_EQ(body().text(), "rien");
        }
        // The stored note names no photo that is not there, and no file stays behind that no photo
        // names.
        auto saved = other().get_note(note.id);
        ASSERT_TRUE(saved && *saved);
        EXPECT_EQ((*saved)->body, "avant");
        EXPECT_FALSE(std::filesystem::exists(*other().original_image_path(id)));
        EXPECT_FALSE(std::filesystem::exists(*other().image_path(id)));
        exec("DROP TRIGGER refuse_new_images");
        close_view();
    }
}

// The user goes on writing further down while a paste near the top is stored, and it fails: its
// lines leave the editor, and the cursor and the scroll stay with the user's text.
TEST_F(PastedPhoto, AFailedPasteLeavesTheCursorAndTheScrollWithTheUsersText)
{
    std::string text = "début";
    for (int n = 1; n <= 80; ++n)
        text += "\nligne " + std::to_string(n);
    const records::Note note = add_note("Long", text);
    Tesmora& v = open_view();
    v.open_note(note.id);
    settle();
    exec("CREATE TRIGGER refuse_new_images BEFORE INSERT ON images BEGIN SELECT RAISE(ABORT, 'disque "
         "plein'); END");
    QTextCursor first(body().document()->firstBlock());
    first.movePosition(QTextCursor::EndOfBlock);
    body().setTextCursor(first);
    paste_held(400, 300, false);
    ASSERT_TRUE(v.shown.pasted_image_id);

    const auto block_of = [&](const QString& line) {
        for (QTextBlock b = body().document()->firstBlock(); b.isValid(); b = b.next())
            if (b.text() == line) return b;
        return QTextBlock();
    };
    QTextCursor further(block_of(QStringLiteral("ligne 50")));
    further.movePosition(QTextCursor::EndOfBlock);
    body().setTextCursor(further);
    QTest::keyClicks(&body(), QStringLiteral("x"));
    // Short lines, none wrapped: the scroll counts lines.
    body().verticalScrollBar()->setValue(block_of(QStringLiteral("ligne 45")).blockNumber());
    settle();
    const auto top_text = [&] { return body().cursorForPosition(QPoint(4, 4)).block().text(); };
    ASSERT_EQ(top_text(), QStringLiteral("ligne 45"));

    release_pastes();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.pictures.pastes_in_flight.empty(); }, GENEROUS_MS));
    settle();
    EXPECT_EQ(body().text().find("tesmora:"), std::string::npos);
    EXPECT_EQ(body().textCursor().block().text(), QStringLiteral("ligne 50x"));
    EXPECT_TRUE(body().textCursor().atBlockEnd());
    EXPECT_EQ(top_text(), QStringLiteral("ligne 45"));
    exec("DROP TRIGGER refuse_new_images");
}

TEST_F(PastedPhoto, ScribbleFromTheBlockShowsTheStrokesInTheBlockTheGridAndTheTimeline)
{
    struct Case
    {
        int width, height;
        const char* lang;
        const char* done;
    };
    for (const Case& c : {Case{1320, 840, "fr_FR.UTF-8", "Terminé"}, Case{600, 800, "en_US.UTF-8", "Done"}}) {
        SCOPED_TRACE(c.width);
        lang_.emplace("LANG", c.lang);
        const records::Note note = add_note("Chantier", "avant");
        Tesmora& v = open_view(c.width, c.height);
        v.open_note(note.id);
        settle();
        body().moveCursor(QTextCursor::End);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/png"),
                      QByteArray::fromStdString(ui::testing::png_bytes(400, 300)));
        QGuiApplication::clipboard()->setMimeData(data);
        body().paste();
        settle();
        ASSERT_TRUE(v.shown.pasted_image_id);
        const std::string id = *v.shown.pasted_image_id;
        const std::string block = "photo-" + id;
        // The picture stored, its block is built again over it: the one to hover is that one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return v.pictures.pastes_in_flight.empty(); }, GENEROUS_MS));
        settle();
        ASSERT_TRUE(shows(block));
        EXPECT_EQ(red_pixels(block), 0);

        // The block's buttons show under the pointer; its drawing button opens the drawing view.
        auto* view = static_cast<inline_blocks::PhotoBlockView*>(element(block.c_str()));
        QTest::mouseMove(view, QPoint(20, view->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->buttons_shown(); }, GENEROUS_MS));
        click(("g-" + id).c_str());
        ASSERT_TRUE(drawing_shown());
        scribble::Scribble* pad = drawing();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pad->picture().isNull(); }, GENEROUS_MS));
        EXPECT_EQ(pad->geometry(), v.rect());
        QLabel* done_label = nullptr;
        for (QLabel* label : element("termine")->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(c.done)) done_label = label;
        EXPECT_NE(done_label, nullptr);

        click("epais");
        const QRectF box = scribble::picture_box(pad->bounds().size(), pad->canvas_size());
        // A red band across the middle, wide enough to show even in the timeline's small thumbnails.
        const int lines = 13;
        for (int i = 0; i < lines; ++i) {
            const int y = int(box.center().y()) - 48 + 8 * i;
            draw({QPoint(int(box.left()) + 2, y), QPoint(int(box.center().x()), y),
                  QPoint(int(box.right()) - 2, y)});
        }
        click("termine");
        ASSERT_TRUE(QTest::qWaitFor([&] { return drawing() == nullptr; }, GENEROUS_MS));
        ASSERT_EQ(stored(id).strokes.size(), std::size_t(lines));
        // Drawing from the pasted picture ends the banner's offer.
        EXPECT_FALSE(v.shown.pasted_image_id);

        // The block shows the new picture without reading the file again.
        const auto reads = v.pictures.image_cache.file_reads();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                v.render();
                QCoreApplication::processEvents();
                return red_pixels(block) > 0;
            },
            GENEROUS_MS));
        EXPECT_EQ(v.pictures.image_cache.file_reads(), reads);

        v.on_show_photos();
        ASSERT_TRUE(shows("vignette-0"));
        EXPECT_GT(red_pixels("vignette-0"), 0);
        v.on_show_timeline();
        ASSERT_TRUE(shows("fil"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return red_pixels("fil") > 0; }, GENEROUS_MS));
        close_view();
    }
}

} // namespace
} // namespace tesmora::ui::app::testing
