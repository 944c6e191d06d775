// Drawing over a photo from the root view: "Gribouiller" opens the drawing view over the picture
// as pasted, "Terminé" stores the strokes away from the UI thread and every view of the photo
// shows them at once; a save that fails keeps the drawing; a file that is no picture says so.
#include "photos_fixture.h"

#include "image/flatten.h"
#include "ui/scribble/scribble_geometry.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tesmora::ui::app::testing {
namespace {

const QColor BLUE(0x2F, 0x6B, 0xFF);
const QColor RED(0xFF, 0x45, 0x3A);

class ScribbleTest : public PhotosTest
{
protected:
    // The viewer on the photo, then the drawing view over it, with its picture decoded.
    scribble::Scribble& open_drawing(Tesmora& v, const store::ImageInfo& photo)
    {
        v.on_open_photo(photo.id);
        settle();
        EXPECT_TRUE(viewer_shown());
        click("photo-gribouiller");
        EXPECT_TRUE(drawing_shown());
        scribble::Scribble* view = drawing();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !view->picture().isNull(); }, GENEROUS_MS));
        return *view;
    }

    // A horizontal line across the picture's middle, in the drawing area's coordinates.
    void draw_across(scribble::Scribble& view)
    {
        const QRectF box = scribble::picture_box(view.bounds().size(), view.canvas_size());
        const int y = int(box.center().y());
        draw({QPoint(int(box.left()) + 4, y), QPoint(int(box.center().x()), y),
              QPoint(int(box.right()) - 4, y)});
    }

    bool drawing_closed()
    {
        return QTest::qWaitFor([&] { return drawing() == nullptr; }, GENEROUS_MS);
    }
};

TEST_F(ScribbleTest, DoneStoresTheStrokesAndEveryViewShowsThemAtOnce)
{
    const store::Note note = add_note("Plan", "");
    const store::ImageInfo photo = add_photo(note, 400, 300);
    Tesmora& v = open_view();
    v.on_show_photos();
    settle();
    v.shown.pasted_image_id = photo.id;
    scribble::Scribble& view = open_drawing(v, photo);
    // Over the whole window, status bar included; the viewer stays open beneath.
    EXPECT_EQ(view.geometry(), v.rect());
    EXPECT_EQ(v.shown.open_photo_id, photo.id);
    const int64_t rev = stored_rev(photo.id);

    draw_across(view);
    ASSERT_EQ(view.strokes().size(), 1u);
    click("termine");
    ASSERT_TRUE(drawing_closed());

    const store::ImageInfo saved = stored(photo.id);
    ASSERT_EQ(saved.strokes.size(), 1u);
    EXPECT_EQ(saved.strokes[0].color, 0xFF453AFFu);
    EXPECT_GT(stored_rev(photo.id), rev);
    EXPECT_GT(saved.modified, photo.modified);
    EXPECT_EQ(shown_pixel(photo.id, 200, 150), RED);
    // The picture as pasted is never drawn on.
    EXPECT_EQ(
        QImage(QString::fromStdString(other().original_image_path(photo.id)->string())).pixelColor(200, 150),
        BLUE);
    EXPECT_FALSE(v.shown.pasted_image_id);

    // The window already holds the new picture at every size it showed the photo at: the viewer,
    // the grid and any other view draw the strokes at the next frame without reading the file.
    const std::vector<QSize> sizes = v.pictures.image_cache.sizes(photo.id);
    ASSERT_FALSE(sizes.empty());
    for (const QSize& size : sizes)
        EXPECT_NE(v.pictures.image_cache.find(photo.id, saved.modified, size), nullptr) << size.width();
    const auto picture = v.pictures.image_cache.largest(photo.id, saved.modified);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixelColor(picture->width() / 2, picture->height() / 2), RED);
}

TEST_F(ScribbleTest, CloseDropsWhatWasDrawn)
{
    const store::ImageInfo photo = add_photo(add_note("Plan", ""));
    Tesmora& v = open_view();
    scribble::Scribble& view = open_drawing(v, photo);
    const int64_t rev = stored_rev(photo.id);
    draw_across(view);
    click("fermer");
    ASSERT_TRUE(drawing_closed());
    EXPECT_TRUE(stored(photo.id).strokes.empty());
    EXPECT_EQ(stored_rev(photo.id), rev);
    EXPECT_EQ(shown_pixel(photo.id, 200, 150), BLUE);
}

TEST_F(ScribbleTest, SavedStrokesComeBackOneByOneUndoableAndClearingThemStoresNone)
{
    const store::ImageInfo photo = add_photo(add_note("Plan", ""));
    const store::Stroke line{0x30D158FF, 30, false, {{0, 150}, {400, 150}}};
    ASSERT_TRUE(other().set_image_strokes(photo.id, {line, line}, image::flatten_strokes));
    Tesmora& v = open_view();
    scribble::Scribble& view = open_drawing(v, photo);
    EXPECT_EQ(view.strokes().size(), 2u);
    click("annuler-trait");
    EXPECT_EQ(view.strokes().size(), 1u);
    click("effacer");
    click("termine");
    ASSERT_TRUE(drawing_closed());
    EXPECT_TRUE(stored(photo.id).strokes.empty());
    EXPECT_EQ(shown_pixel(photo.id, 200, 150), BLUE);
}

TEST_F(ScribbleTest, AFailedSaveKeepsTheDrawingOpenWithItsStrokesToTryAgain)
{
    const store::ImageInfo photo = add_photo(add_note("Plan", ""));
    Tesmora& v = open_view();
    scribble::Scribble& view = open_drawing(v, photo);
    draw_across(view);

    const auto original = *other().original_image_path(photo.id);
    const auto aside = original.string() + ".aside";
    std::filesystem::rename(original, aside);
    click("termine");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.saving() && !toast().empty(); }, GENEROUS_MS));
    EXPECT_EQ(drawing(), &view);
    EXPECT_EQ(view.strokes().size(), 1u);
    EXPECT_TRUE(stored(photo.id).strokes.empty());
    // The status bar lies under the drawing: the message shows over it.
    QWidget* message = element("dessin-message");
    ASSERT_TRUE(QTest::qWaitFor([&] { return message->isVisible(); }, 2000));
    EXPECT_EQ(message->findChild<QLabel*>()->text().toStdString(), toast());
    // Centred in the margin under the drawing area.
    EXPECT_LE(std::abs(message->geometry().center().x() - view.rect().center().x()), 1);
    EXPECT_GE(message->y(), int(view.bounds().bottom()));

    std::filesystem::rename(aside, original);
    click("termine");
    ASSERT_TRUE(drawing_closed());
    EXPECT_EQ(stored(photo.id).strokes.size(), 1u);
}

TEST_F(ScribbleTest, APictureThatDoesNotDecodeOpensNoViewAndSaysSo)
{
    const store::ImageInfo broken = add_photo(add_note("Plan", ""));
    const store::ImageInfo gone = add_photo(add_note("Autre", ""));
    {
        QFile file(QString::fromStdString(other().original_image_path(broken.id)->string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("this is no picture");
    }
    std::filesystem::remove(*other().original_image_path(gone.id));
    Tesmora& v = open_view();

    v.on_scribble_image(broken.id);
    settle();
    EXPECT_FALSE(v.shown.scribble);
    EXPECT_TRUE(toast().starts_with("Image illisible : ")) << toast();

    v.message.toast.reset();
    v.on_scribble_image(gone.id);
    settle();
    EXPECT_FALSE(v.shown.scribble);
    EXPECT_EQ(toast(), "");
}

TEST_F(ScribbleTest, AskingToDrawAgainKeepsTheDrawingUnderWay)
{
    const store::ImageInfo first = add_photo(add_note("Plan", ""));
    const store::ImageInfo second = add_photo(add_note("Autre", ""));
    Tesmora& v = open_view();
    scribble::Scribble& view = open_drawing(v, first);
    draw_across(view);
    v.on_scribble_image(second.id);
    v.on_scribble_image(first.id);
    settle();
    EXPECT_EQ(drawing(), &view);
    EXPECT_EQ(view.image_id(), first.id);
    EXPECT_EQ(view.strokes().size(), 1u);
}

TEST_F(ScribbleTest, AWriteOfAnotherConnectionDuringTheSaveIsKept)
{
    const store::ImageInfo photo = add_photo(add_note("Plan", ""), 2000, 1500);
    Tesmora& v = open_view();
    scribble::Scribble& view = open_drawing(v, photo);
    draw_across(view);
    click("termine");
    // Whichever write lands first, neither loses the other's change.
    ASSERT_TRUE(other().set_image_words(photo.id, {"plan"}));
    ASSERT_TRUE(drawing_closed());
    const store::ImageInfo saved = stored(photo.id);
    EXPECT_EQ(saved.strokes.size(), 1u);
    EXPECT_EQ(saved.words, (std::vector<std::string>{"plan"}));
}

TEST_F(ScribbleTest, TheToolbarSpeaksEnglishAndCoversANarrowWindow)
{
    ASSERT_TRUE(other().meta_set("lang", "en"));
    const store::ImageInfo photo = add_photo(add_note("Plan", ""), 300, 400);
    Tesmora& v = open_view(600, 800);
    scribble::Scribble& view = open_drawing(v, photo);
    EXPECT_EQ(view.geometry(), v.rect());
    auto label = [&](const char* id) { return element(id)->findChild<QLabel*>()->text(); };
    EXPECT_EQ(label("stylo"), QStringLiteral("Pen"));
    EXPECT_EQ(label("effacer"), QStringLiteral("Clear"));
    EXPECT_EQ(label("termine"), QStringLiteral("Done"));
    draw_across(view);
    click("termine");
    ASSERT_TRUE(drawing_closed());
    EXPECT_EQ(stored(photo.id).strokes.size(), 1u);
}

TEST_F(ScribbleTest, TheToolbarIsOneRowWithTheFreeWidthBetweenTheWidthsAndUndo)
{
    const char* order[] = {"couleur-0", "couleur-5",     "stylo",   "surligneur", "fin",    "moyen",
                           "epais",     "annuler-trait", "effacer", "fermer",     "termine"};
    for (const char* lang : {"fr", "en"}) {
        SCOPED_TRACE(lang);
        ASSERT_TRUE(other().meta_set("lang", lang));
        const store::ImageInfo photo = add_photo(add_note("Plan", ""));
        Tesmora& v = open_view(1320, 840);
        open_drawing(v, photo);
        settle();
        QWidget* bar = element("outils-dessin");
        auto box = [&](const char* id) {
            QWidget* w = element(id);
            return QRect(w->mapTo(bar, QPoint(0, 0)), w->size());
        };
        // One row: every control centred on the same line, left to right in toolbar order.
        const int middle = box("termine").center().y();
        for (std::size_t i = 0; i < std::size(order); ++i) {
            SCOPED_TRACE(order[i]);
            EXPECT_LE(std::abs(box(order[i]).center().y() - middle), 1);
            if (i > 0) {
                EXPECT_GT(box(order[i]).left(), box(order[i - 1]).right());
            }
        }
        EXPECT_LE(bar->height(), box("termine").height() + 20 + 2);
        // The free width lies between the width buttons and "Annuler"; the other gaps are the
        // toolbar's 10 px, and the done button ends at the toolbar's 14 px padding.
        const int spacer = box("annuler-trait").left() - box("epais").right() - 1;
        EXPECT_GT(spacer, 100);
        EXPECT_EQ(box("effacer").left() - box("annuler-trait").right() - 1, 10);
        EXPECT_EQ(box("termine").left() - box("fermer").right() - 1, 10);
        EXPECT_EQ(bar->width() - 1 - box("termine").right(), 14);
        EXPECT_EQ(box("couleur-0").left(), 14);
        close_view();
    }
}

TEST_F(ScribbleTest, StoredStrokesTravelWithTheExportAndAreDrawnAgainWhereItIsRead)
{
    const store::ImageInfo photo = add_photo(add_note("Plan", ""));
    Tesmora& v = open_view();
    scribble::Scribble& view = open_drawing(v, photo);
    draw_across(view);
    click("termine");
    ASSERT_TRUE(drawing_closed());

    // Another process exports this store, a third reads the archive into a store of its own.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString archive = elsewhere.filePath("export.zip");
    auto run = [](const QString& data, const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TESMORA_DATA", data);
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(TESMORA_BINARY), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    run(dir_.path(), {"export", archive});
    const QString copy = elsewhere.filePath("copie");
    run(copy, {"import", archive});

    auto read = store::Store::open(copy.toStdString());
    ASSERT_TRUE(read);
    auto imported = read->get_image(photo.id);
    ASSERT_TRUE(imported && *imported);
    EXPECT_EQ((*imported)->strokes.size(), 1u);
    EXPECT_EQ(QImage(QString::fromStdString(read->image_path(photo.id)->string())).pixelColor(200, 150), RED);
}

} // namespace
} // namespace tesmora::ui::app::testing
