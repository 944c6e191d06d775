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

// Besides labelling the traces, these strings are the element ids that focus_inside() looks up, so
// they must match the ids of the overlays' widgets.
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
    Tesmora& open_note_with_photo(records::ImageInfo& photo)
    {
        // The photo comes back through the parameter, since the return value is the open view. The
        // caller closes that view before it opens another.
        const records::Note note = add_note("Chantier", "avant");
        photo = add_photo(note);
        Tesmora& v = open_view();
        v.open_note(note.id);
        v.shown.view = lists::View::Notes;
        settle();
        // Qt gives a widget the keyboard focus only in the active window, so activation comes
        // before setFocus().
        QApplication::setActiveWindow(view_.get());
        body().setFocus();
        // An EXPECT, because the fatal ASSERT macros return without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return body().hasFocus(); }, 2000));
        return v;
    }

    // With Overlay::None this just settles, which lets a test run the same steps with and without
    // an overlay. A failed ASSERT here leaves this helper, not the test that called it.
    void open(Overlay overlay, const records::ImageInfo& photo)
    {
        if (overlay == Overlay::Viewer) {
            view_->on_open_photo(photo.id);
            ASSERT_TRUE(viewer_shown());
        } else if (overlay == Overlay::Drawing) {
            // Opens the drawing directly, without going through the viewer, unlike the tests that
            // click "photo-gribouiller".
            view_->on_scribble_image(photo.id);
            ASSERT_TRUE(drawing_shown());
        }
        settle();
    }

    bool focus_inside(Overlay overlay)
    {
        QWidget* focus = QApplication::focusWidget();
        QWidget* owner = element(name_of(overlay));
        // The equality is needed because isAncestorOf() is false for the widget itself, and the
        // overlay may hold the focus directly. No focus at all, or no such overlay, counts as
        // outside.
        return focus && owner && (focus == owner || owner->isAncestorOf(focus));
    }

    // A key as the keyboard sends it: to the widget that has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Looked up at each press, so a key follows the focus wherever the previous one left it.
        // Sending it straight to the overlay would hide a focus that had stayed behind.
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
    // The case without an overlay is the control: it proves that the same keys do act in this
    // setup, so that "nothing happened" means something in the other two.
    for (const Case& c :
         {Case{Overlay::None, true}, Case{Overlay::Viewer, false}, Case{Overlay::Drawing, false}}) {
        SCOPED_TRACE(name_of(c.overlay));
        records::ImageInfo photo;
        Tesmora& v = open_note_with_photo(photo);
        open(c.overlay, photo);
        if (c.overlay != Overlay::None) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return focus_inside(c.overlay); }, 2000));
            // Tab moves the focus among the overlay's own widgets, never behind it.
            press(Qt::Key_Tab);
            EXPECT_TRUE(focus_inside(c.overlay));
        }
        // Taken after the Tab press and just before the shortcut, so that the comparison below
        // measures Ctrl+N alone.
        const std::size_t notes = v.lists().notes().size();
        const auto opened = v.editing.open_note_id;

        press(Qt::Key_N, Qt::ControlModifier);
        // Either a longer list or another open note counts as the shortcut having worked. Under an
        // overlay both must be unchanged: with 1 note before, still 1 and the same open id make
        // the left side false, as expected there.
        EXPECT_EQ(v.lists().notes().size() > notes || v.editing.open_note_id != opened, c.shortcuts_work);
        if (!c.shortcuts_work) {
            EXPECT_TRUE(focus_inside(c.overlay));
        }

        // Moves away from the notes first, so that Ctrl+F has a visible effect to make. Left on
        // Notes, the view check below would find Notes even when the shortcut did nothing.
        v.shown.view = lists::View::Photos;
        settle();
        press(Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(v.shown.view == lists::View::Notes, c.shortcuts_work);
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
        // Another note supplies the tags: both begin with "#pro", the prefix typed below, so the
        // menu has something to offer.
        add_note("Tags", "#projet #programme");
        records::ImageInfo photo;
        Tesmora& v = open_note_with_photo(photo);
        body().moveCursor(QTextCursor::End);
        QTest::keyClicks(&body(), QStringLiteral(" #pro"));
        body::CompletionMenu* menu = body().completion_menu();
        // The menu must really be up before the overlay opens, or its absence afterwards would
        // prove nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->visible(); }, GENEROUS_MS));
        const std::string typed = body().text();

        open(overlay, photo);
        EXPECT_FALSE(menu->visible());
        // Checks Qt's own popup as well as the menu's account of itself, since it is the popup
        // that would be seen over the overlay.
        EXPECT_FALSE(menu->completer()->popup()->isVisible());
        press(Qt::Key_Return);
        // Equal text rules out both ways Return could reach the editor: accepting a completion, or
        // adding a line break.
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
    // The undone stroke separates "something was drawn" from "something would be lost": back at
    // the strokes it opened with, the drawing closes as if untouched.
    for (const Case& c :
         {Case{"viewer", Overlay::Viewer, B::Nothing, true},
          Case{"drawing untouched", Overlay::Drawing, B::Nothing, true},
          Case{"drawing with a new stroke", Overlay::Drawing, B::Stroke, false},
          Case{"drawing back to its saved strokes", Overlay::Drawing, B::StrokeUndone, true},
          Case{"drawing with a stroke being drawn", Overlay::Drawing, B::StrokeHeld, false}}) {
        SCOPED_TRACE(c.what);
        records::ImageInfo photo;
        Tesmora& v = open_note_with_photo(photo);
        open(c.overlay, photo);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus_inside(c.overlay); }, 2000));
        scribble::Scribble* pad = drawing();
        // In the viewer case there is no pad, so the point stays at its default. The one branch
        // that uses the pad, StrokeHeld, runs with the drawing open.
        const QPointF middle = pad ? pad->bounds().center() : QPointF();
        switch (c.before) {
        case B::Nothing:
            break;
        case B::Typing:
            QTest::keyClicks(&word_input(), QStringLiteral("plage"));
            break;
        case B::Stroke:
        // Both cases draw the same stroke; StrokeUndone then takes it back with the view's own
        // undo button.
        case B::StrokeUndone:
            draw({QPoint(10, 10), QPoint(40, 40)});
            if (c.before == B::StrokeUndone) click("annuler-trait");
            break;
        case B::StrokeHeld:
            // Pressed and never released, so the stroke is still in progress when Escape arrives.
            pad->on_mouse_down(middle);
            break;
        }
        press(Qt::Key_Escape);
        if (c.overlay == Overlay::Viewer) {
            EXPECT_EQ(!v.shown.open_photo_id, c.closes);
        } else {
            // Reads both ways: the drawing must be gone when closes is true and still be there
            // when it is false.
            EXPECT_EQ(drawing() == nullptr, c.closes);
            // Escape never saves: the stored strokes are the ones the photo had.
            EXPECT_TRUE(stored(photo.id).strokes.empty());
        }
        close_view();
    }
}

TEST_F(OverlayKeyboard, TheViewerTakesTheKeyboardBackWhenTheDrawingOverItCloses)
{
    records::ImageInfo photo;
    Tesmora& v = open_note_with_photo(photo);
    open(Overlay::Viewer, photo);
    // Opened from the viewer's button, so the viewer stays open beneath the drawing and each
    // Escape has one layer to close.
    click("photo-gribouiller");
    ASSERT_TRUE(drawing_shown());
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus_inside(Overlay::Drawing); }, 2000));
    press(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawing() == nullptr; }, 2000));
    // The first Escape closed the drawing alone; the photo is still open in the viewer.
    EXPECT_TRUE(v.shown.open_photo_id);
    // The next Escape goes to whatever has the focus, so the viewer must have it back first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focus_inside(Overlay::Viewer); }, 2000));
    press(Qt::Key_Escape);
    EXPECT_FALSE(v.shown.open_photo_id);
}

TEST_F(OverlayKeyboard, TheFocusGoesBackToTheControlThatOpenedTheOverlay)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool from_grid;       // the grid's first cell, else the photo's block in the open note
        bool through_drawing; // the drawing view opened from the viewer, both closed with Escape
        bool close_button;    // the viewer closed with its button rather than Escape
    };
    for (const Case& c : {Case{"grid, wide", 1320, 840, true, false, false},
                          Case{"grid, narrow", 420, 800, true, false, false},
                          Case{"grid, closed with its button", 1320, 840, true, false, true},
                          Case{"grid, through the drawing view", 1320, 840, true, true, false},
                          Case{"note's photo, wide", 1320, 840, false, false, false},
                          Case{"note's photo, narrow", 420, 800, false, false, false}}) {
        SCOPED_TRACE(c.what);
        // Not const, unlike in the other tests: its body is rewritten once the photo has an id to
        // name.
        records::Note note = add_note("Chantier", "avant");
        const records::ImageInfo photo = add_photo(note);
        // The note shows its photo as a block of its text.
        note.body = "avant\n![capture](tesmora:" + photo.id + ")\nfin";
        ASSERT_TRUE(other().save_note(note));
        Tesmora& v = open_view(c.width, c.height);
        QApplication::setActiveWindow(view_.get());
        // Waits for the activation, as the focus checks below depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
        if (c.from_grid) {
            v.on_show_photos();
        } else {
            v.on_show_all_notes();
            v.open_note(note.id);
        }
        v.render();
        settle();
        // The grid's cell is named by its position, the note's block by its photo: an id of "abc"
        // gives "photo-abc".
        const std::string opener = c.from_grid ? "vignette-0" : "photo-" + photo.id;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QWidget* found = element(opener.c_str());
                return found && found->isVisible();
            },
            GENEROUS_MS))
            << opener;
        // Focus is placed as Tab would place it, and Return then opens the photo, so the overlay
        // has a known control to give the focus back to.
        element(opener.c_str())->setFocus(Qt::TabFocusReason);
        const std::size_t notes = v.lists().notes().size();

        press(Qt::Key_Return);
        ASSERT_TRUE(viewer_shown());
        ASSERT_TRUE(QTest::qWaitFor([&] { return focus_inside(Overlay::Viewer); }, 2000));
        if (c.through_drawing) {
            // The focus is put on the button and Space activates it, so this path too is walked by
            // keyboard; a mouse click would not show where the focus returns.
            element("photo-gribouiller")->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Space);
            ASSERT_TRUE(drawing_shown());
            press(Qt::Key_Escape);
            ASSERT_TRUE(QTest::qWaitFor([&] { return drawing() == nullptr; }, 2000));
            // Back in the viewer, on the button that opened the drawing.
            EXPECT_TRUE(QTest::qWaitFor(
                [] {
                    return QApplication::focusWidget() &&
                           QApplication::focusWidget()->objectName() == "photo-gribouiller";
                },
                2000));
        }
        if (c.close_button) {
            element("photo-fermer")->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Space);
        } else {
            press(Qt::Key_Escape);
        }
        ASSERT_FALSE(v.shown.open_photo_id);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        // Compared by name rather than by pointer, so a control rebuilt while the overlay was open
        // still counts as the same one.
        EXPECT_EQ(focused->objectName().toStdString(), opener);
        EXPECT_TRUE(focused->isVisible());

        // Return now acts on that control again: the photo opens, and no note is made.
        press(Qt::Key_Return);
        // Counted against the number taken before the first Return, so a note made at any point in
        // between would show here too.
        EXPECT_EQ(v.lists().notes().size(), notes);
        EXPECT_TRUE(v.shown.open_photo_id);
        close_view();
    }
}

} // namespace
} // namespace tesmora::ui::app::testing
