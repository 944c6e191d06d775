// The photo viewer and the drawing view cover the window: while one is open it owns the keyboard.
// The focus is inside it, the window's shortcuts do nothing, the body editor's completion does not
// show over it, and Escape closes it when nothing would be lost.
#include "photos_fixture.h"

#include "ui/body/body_editor.h"
#include "ui/body/completion_menu.h"

#include <QAbstractItemView>
#include <QCompleter>

namespace tesmora::ui::app::testing {
namespace {

enum class Overlay { None, Viewer, Drawing };

const char* name_of(Overlay overlay)
{
    switch (overlay) {
    case Overlay::None:
        return "none";
    case Overlay::Viewer:
        return "visionneuse";
    case Overlay::Drawing:
        return "dessin";
    }
    return "";
}

class OverlayKeyboard : public PhotosTest
{
protected:
    body::BodyEditor& body() { return body::as_body(view_->inputs.body_editor); }

    // A note with a photo, open in the editor with the focus in its body.
    Tesmora& open_note_with_photo(store::ImageInfo& photo)
    {
        const store::Note note = add_note("Chantier", "avant");
        photo = add_photo(note);
        Tesmora& v = open_view();
        v.open_note(note.id);
        v.shown.view = View::Notes;
        settle();
        QApplication::setActiveWindow(view_.get());
        body().setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return body().hasFocus(); }, 2000));
        return v;
    }

    void open(Overlay overlay, const store::ImageInfo& photo)
    {
        if (overlay == Overlay::Viewer) {
            view_->on_open_photo(photo.id);
            ASSERT_TRUE(viewer_shown());
        } else if (overlay == Overlay::Drawing) {
            view_->on_scribble_image(photo.id);
            ASSERT_TRUE(drawing_shown());
        }
        settle();
    }

    bool focus_inside(Overlay overlay)
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* owner = element(name_of(overlay));
        return focus && owner && (focus == owner || owner->isAncestorOf(focus));
    }

    // A key as the keyboard sends it: to the widget that has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        settle();
    }
};

TEST_F(OverlayKeyboard, TheWindowsShortcutsDoNothingUnderAnOverlay)
{
    struct Case
    {
        Overlay overlay;
        bool shortcuts_work;
    };
    for (const Case& c :
         {Case{Overlay::None, true}, Case{Overlay::Viewer, false}, Case{Overlay::Drawing, false}}) {
        SCOPED_TRACE(name_of(c.overlay));
        store::ImageInfo photo;
        Tesmora& v = open_note_with_photo(photo);
        open(c.overlay, photo);
        if (c.overlay != Overlay::None) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return focus_inside(c.overlay); }, 2000));
            // Tab moves the focus among the overlay's own widgets, never behind it.
            press(Qt::Key_Tab);
            EXPECT_TRUE(focus_inside(c.overlay));
        }
        const std::size_t notes = v.notes.size();
        const auto opened = v.editing.open_note_id;

        press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(v.notes.size() > notes || v.editing.open_note_id != opened, c.shortcuts_work);
        if (!c.shortcuts_work) {
            EXPECT_TRUE(focus_inside(c.overlay));
        }

        v.shown.view = View::Photos;
        settle();
        press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(v.shown.view == View::Notes, c.shortcuts_work);
        EXPECT_EQ(v.inputs.search_input->hasFocus(), c.shortcuts_work);
        if (!c.shortcuts_work) {
            EXPECT_TRUE(focus_inside(c.overlay));
        }
        close_view();
    }
}

TEST_F(OverlayKeyboard, TheCompletionMenuIsHiddenUnderAnOverlayAndEnterWritesNothingBehindIt)
{
    for (Overlay overlay : {Overlay::Viewer, Overlay::Drawing}) {
        SCOPED_TRACE(name_of(overlay));
        add_note("Tags", "#projet #programme");
        store::ImageInfo photo;
        Tesmora& v = open_note_with_photo(photo);
        body().moveCursor(QTextCursor::End);
        QTest::keyClicks(&body(), QStringLiteral(" #pro"));
        body::CompletionMenu* menu = body().completion_menu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->visible(); }, GENEROUS_MS));
        const std::string typed = body().text();

        open(overlay, photo);
        EXPECT_FALSE(menu->visible());
        EXPECT_FALSE(menu->completer()->popup()->isVisible());
        press(Qt::Key_Return);
        EXPECT_EQ(body().text(), typed);
        EXPECT_FALSE(menu->completer()->popup()->isVisible());
        (void)v;
        close_view();
    }
}

TEST_F(OverlayKeyboard, EscapeClosesAnOverlayUnlessAStrokeIsUnsaved)
{
    struct Case
    {
        const char* what;
        Overlay overlay;
        // What the user does in the drawing view before Escape.
        enum class Before { Nothing, Typing, Stroke, StrokeUndone, StrokeHeld } before;
        bool closes;
    };
    using B = Case::Before;
    for (const Case& c :
         {Case{"viewer", Overlay::Viewer, B::Nothing, true},
          Case{"drawing untouched", Overlay::Drawing, B::Nothing, true},
          Case{"drawing with a new stroke", Overlay::Drawing, B::Stroke, false},
          Case{"drawing back to its saved strokes", Overlay::Drawing, B::StrokeUndone, true},
          Case{"drawing with a stroke being drawn", Overlay::Drawing, B::StrokeHeld, false}}) {
        SCOPED_TRACE(c.what);
        store::ImageInfo photo;
        Tesmora& v = open_note_with_photo(photo);
        open(c.overlay, photo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus_inside(c.overlay); }, 2000));
        scribble::Scribble* pad = drawing();
        const QPointF middle = pad ? pad->bounds().center() : QPointF();
        switch (c.before) {
        case B::Nothing:
            break;
        case B::Typing:
            QTest::keyClicks(&word_input(), QStringLiteral("plage"));
            break;
        case B::Stroke:
        case B::StrokeUndone:
            draw({QPoint(10, 10), QPoint(40, 40)});
            if (c.before == B::StrokeUndone) click("annuler-trait");
            break;
        case B::StrokeHeld:
            pad->on_mouse_down(middle);
            break;
        }
        press(Qt::Key_Escape);
        if (c.overlay == Overlay::Viewer) {
            EXPECT_EQ(!v.shown.open_photo_id, c.closes);
        } else {
            EXPECT_EQ(drawing() == nullptr, c.closes);
            // Escape never saves: the stored strokes are the ones the photo had.
            EXPECT_TRUE(stored(photo.id).strokes.empty());
        }
        close_view();
    }
}

TEST_F(OverlayKeyboard, TheViewerTakesTheKeyboardBackWhenTheDrawingOverItCloses)
{
    store::ImageInfo photo;
    Tesmora& v = open_note_with_photo(photo);
    open(Overlay::Viewer, photo);
    click("photo-gribouiller");
    ASSERT_TRUE(drawing_shown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus_inside(Overlay::Drawing); }, 2000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing() == nullptr; }, 2000));
    EXPECT_TRUE(v.shown.open_photo_id);
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus_inside(Overlay::Viewer); }, 2000));
    press(Qt::Key_Escape);
    EXPECT_FALSE(v.shown.open_photo_id);
}

} // namespace
} // namespace tesmora::ui::app::testing
