// The drawing view on its own: its tools, its strokes and its one event, without a root view.
#include "ui/scribble/scribble.h"
#include "ui/scribble/scribble_toolbar.h"
#include "ui/theme/language.h"
#include "ui_timeline/pictures.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tesmora::ui::scribble {
namespace {

// Shows a Scribble in a window of its own over a 4000 x 3000 PNG and checks the strokes it keeps
// and the events it sends. open() reads the picture's size, builds the view with any stored
// strokes and waits for its window; the tests then click the controls by name or call the mouse
// handlers directly. Mouse positions are in the view's coordinates while strokes come back in
// picture pixels, so bounds() and the scale between the two link what goes in to what is expected.
// A stroke is current() while the button is down and joins strokes() once it ends.
class ScribbleView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("photo.png");
        ASSERT_TRUE(ui::testing::write_png(path_, 4000, 3000));
    }

    // EXPECT and not ASSERT, because googletest's fatal checks need a function returning void. A
    // size that could not be read becomes an empty QSize, so the optional is not dereferenced
    // while empty.
    std::unique_ptr<Scribble> open(std::vector<records::Stroke> strokes = {})
    {
        auto size = Scribble::picture_size(path_);
        EXPECT_TRUE(size);
        auto view = std::make_unique<Scribble>("id", path_, size ? *size : QSize(), std::move(strokes));
        view->resize(1248, 840);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // Searches by object name at any depth; a wrong name, or a control that is not a W, gives
    // null.
    template <typename W = QWidget> static W* child(Scribble& view, const char* id)
    {
        return view.findChild<W*>(QString::fromLatin1(id));
    }

    // The position counts from the drawing area's top left corner, which is added here because
    // on_mouse_down takes view coordinates.
    static void press_at(Scribble& view, QPointF at) { view.on_mouse_down(view.bounds().topLeft() + at); }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(ScribbleView, OneWidthButtonAndOneToolAreSelectedAtATime)
{
    auto view = open();
    auto selected = [&](const char* id) { return child<ToolButton>(*view, id)->selected(); };
    EXPECT_TRUE(selected("stylo"));
    EXPECT_FALSE(selected("surligneur"));
    EXPECT_TRUE(selected("moyen"));
    struct Case
    {
        const char* click;
        const char* only_width;
        float width;
    };
    // The medium width is selected at the start, so it comes last: each click then has a selection
    // to change.
    for (const Case& c : {Case{"epais", "epais", 12}, Case{"fin", "fin", 3}, Case{"moyen", "moyen", 6}}) {
        QTest::mouseClick(child(*view, c.click), Qt::LeftButton);
        // This is the width of the line, not of the widget, which is 1248 wide.
        EXPECT_EQ(view->width(), c.width);
        for (const char* id : {"fin", "moyen", "epais"})
            EXPECT_EQ(selected(id), std::string(id) == c.only_width) << c.click << " " << id;
    }
    QTest::mouseClick(child(*view, "surligneur"), Qt::LeftButton);
    EXPECT_TRUE(view->highlighter());
    EXPECT_FALSE(selected("stylo"));
    QTest::mouseClick(child(*view, "couleur-3"), Qt::LeftButton);
    // The alpha is in the lowest byte: 2F, 6B, FF for the colour, then FF for opaque.
    EXPECT_EQ(view->color(), 0x2F6BFFFFu);
    EXPECT_TRUE(child<Swatch>(*view, "couleur-3")->selected());
    EXPECT_FALSE(child<Swatch>(*view, "couleur-0")->selected());
}

TEST_F(ScribbleView, StrokesAreKeptInPicturePixelsAtTheWidthSeenOnScreen)
{
    auto view = open();
    const QRectF area = view->bounds();
    // The whole picture has to fit, so the tighter direction sets the scale: an area 1248 by 810
    // would give min(0.312, 0.27) = 0.27.
    const float s = std::min(area.width() / 4000, area.height() / 3000);
    const QRectF box((area.width() - 4000 * s) / 2, (area.height() - 3000 * s) / 2, 4000 * s, 3000 * s);
    // A press in the margin left of the picture starts on its left edge.
    press_at(*view, QPointF(box.left() / 2, box.center().y()));
    view->on_mouse_move(area.topLeft() + box.center(), Qt::LeftButton);
    view->on_mouse_up();
    ASSERT_EQ(view->strokes().size(), 1u);
    const records::Stroke& stroke = view->strokes()[0];
    // Exactly 0 and not a negative x: a point outside the picture is held to its edge.
    EXPECT_EQ(stroke.points.front().first, 0.0f);
    EXPECT_NEAR(stroke.points.back().first, 2000, 2);
    EXPECT_NEAR(stroke.points.back().second, 1500, 2);
    // Stored widths are divided by the scale: at 0.27, the 6 px seen on screen become about 22.2
    // picture pixels.
    EXPECT_NEAR(stroke.width, 6 / s, 0.01);
    EXPECT_EQ(stroke.color, 0xFF453AFFu);

    // A click without moving is a stroke of one point; a move without the button ends a stroke.
    press_at(*view, box.center());
    // With no button held the stroke ends as it stood, so the position 5 px away is not added to
    // it.
    view->on_mouse_move(area.topLeft() + box.center() + QPointF(5, 5), Qt::NoButton);
    ASSERT_EQ(view->strokes().size(), 2u);
    EXPECT_EQ(view->strokes()[1].points.size(), 1u);
    EXPECT_FALSE(view->current());
}

TEST_F(ScribbleView, UndoAndClearTouchOnlyCommittedStrokes)
{
    records::Stroke saved{0x30D158FF, 20, false, {{10, 10}, {100, 100}}};
    auto view = open({saved, saved});
    view->undo();
    EXPECT_EQ(view->strokes().size(), 1u);
    view->undo();
    view->undo(); // nothing left: no change
    EXPECT_TRUE(view->strokes().empty());

    view->on_mouse_down(view->bounds().center());
    view->clear();
    EXPECT_TRUE(view->current()); // the stroke under way stays
    // The release commits the stroke after the clear, so the emptied list now holds this one
    // alone.
    view->on_mouse_up();
    EXPECT_EQ(view->strokes().size(), 1u);
}

TEST_F(ScribbleView, DoneHandsOverEveryStrokeAndKeepsThemCloseHandsOverNone)
{
    records::Stroke saved{0x30D158FF, 20, false, {{10, 10}, {100, 100}}};
    auto view = open({saved});
    // An event is read like an optional: the strokes for done, nothing for close.
    std::vector<ScribbleEvent> events;
    QObject::connect(view.get(), &Scribble::emitted, [&](const ScribbleEvent& e) { events.push_back(e); });
    view->on_mouse_down(view->bounds().center());
    view->on_mouse_up();
    view->on_mouse_down(view->bounds().center()); // still being drawn: not part of the event

    QTest::mouseClick(child(*view, "termine"), Qt::LeftButton);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_TRUE(events[0]);
    EXPECT_EQ(events[0]->size(), 2u);
    EXPECT_EQ(view->strokes().size(), 2u); // kept, should the save fail

    // Ends the third stroke first, so that close is pressed with committed strokes in the view and
    // still hands over none.
    view->on_mouse_up();
    QTest::mouseClick(child(*view, "fermer"), Qt::LeftButton);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[1]);
}

TEST_F(ScribbleView, WhileSavingTheViewTakesNoInputAndSaysSo)
{
    auto view = open();
    int events = 0;
    QObject::connect(view.get(), &Scribble::emitted, [&](const ScribbleEvent&) { ++events; });
    view->set_saving(true);
    EXPECT_EQ(child(*view, "termine")->findChild<QLabel*>()->text(),
              theme::qtr("Enregistrement…", "Saving…"));
    view->on_mouse_down(view->bounds().center());
    EXPECT_FALSE(view->current());
    QTest::mouseClick(child(*view, "termine"), Qt::LeftButton);
    QTest::mouseClick(child(*view, "fermer"), Qt::LeftButton);
    EXPECT_EQ(events, 0);
    // Clicks made during the save are dropped, not queued: the count goes from 0 to 1 with the
    // next click alone.
    view->set_saving(false);
    QTest::mouseClick(child(*view, "termine"), Qt::LeftButton);
    EXPECT_EQ(events, 1);
}

TEST_F(ScribbleView, ThePictureIsDecodedAwayFromTheUiThreadAtTheSizeShown)
{
    auto view = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->picture().isNull(); }, 20000));
    // Shown about 0.27 times its size: the decoded picture covers the box, not the 12 megapixels.
    const QRectF area = view->bounds();
    const double s = std::min(area.width() / 4000, area.height() / 3000);
    // For a scale of 0.27 the decoded width has to lie between 1080 and 1350 pixels.
    EXPECT_GE(view->picture().width(), int(4000 * s));
    // The first layout may have shown the area a little larger: that size stays good enough.
    EXPECT_LE(view->picture().width(), int(4000 * s * 1.25));
    EXPECT_EQ(view->canvas_size(), QSizeF(4000, 3000));
}

TEST_F(ScribbleView, AFileThatIsNoPictureHasNoSizeAndAMissingOneSaysSo)
{
    QFile junk(dir_.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    // Starts as true so that the first call has to write false; the second call then has to turn
    // it back.
    bool missing = true;
    EXPECT_FALSE(Scribble::picture_size(junk.fileName(), &missing));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(Scribble::picture_size(dir_.filePath("gone.png"), &missing));
    EXPECT_TRUE(missing);
}

} // namespace
} // namespace tesmora::ui::scribble
