// The suggestion banners of the editor and their answers, in the window: which banners show and in
// what order, their texts in both languages, turning a list into tasks only while the list the
// banner showed is still there, and splitting a note without losing a part whose note could not
// be written.
#include "inline_fixture.h"

#include "ui/editor/suggestion_banners.h"
#include "ui/kit/buttons.h"

#include "ui_notes/language_guard.h"
#include <QApplication>
#include <QPlainTextEdit>

#include <algorithm>
#include <map>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::GENEROUS_MS;

namespace {

// The text itself calls for three banners: a password line, a list of three items, and two topics
// tagged #courses and #travail. The fourth, about a pasted image, does not come from the text, so
// a test that wants it sets shown.pasted_image_id as well.
constexpr const char* FOUR_BANNERS =
    "Mot de passe : Xy7#kq9Lm2!\n\n#courses\n- pain\n- lait\n- œufs\n\n#travail\nRéunion lundi";

// Each test stores a note, opens it in a real view and presses the banner buttons by their ids.
// The outcome is then read from the editor text, from the stored row and from the toast, since an
// answer has to agree in all of them.
class Banners : public tesmora::ui::testing::InlineTest
{
protected:
    // The note is stored before the view is opened, in the folder "Maison", which the split test
    // later expects a part without a folder of its own to take. Each call overwrites note_id, so
    // it names the note opened last.
    app::Tesmora& open_note(const std::string& body, int width = 1320, int height = 840)
    {
        records::Note note = add_note("Note", body, "Maison");
        note_id = note.id;
        app::Tesmora& view = open_view(width, height);
        view.open_note(note.id);
        settle();
        return view;
    }
    // As if the note had been open for three minutes.
    void open_for_three_minutes() { view_->editing.opened_at -= std::chrono::seconds(181); }

    // Positions are mapped to the view, so that widgets with different parents can be compared.
    // The widget must exist: wait for it with shows() first.
    int top_of(const char* id) { return widget(id)->mapTo(view_.get(), QPoint(0, 0)).y(); }

    std::string note_id;
};

TEST_F(Banners, AllFourInTheirOrderInBothLanguagesAndLayouts)
{
    struct Case
    {
        int width, height;
        const char* lang;
        std::vector<const char*> messages;
    };
    // One wide window in French and one narrow window in English. The messages stand in the order
    // in which the banners are expected from top to bottom.
    const Case cases[] = {
        {1320,
         840,
         "fr_FR.UTF-8",
         {"Image collée. Gribouiller dessus?",
          "« Xy7••• » ressemble à un mot de passe. Est-ce un mot de passe?",
          "3 points détectés. En faire des tâches?",
          "Cette note touche 2 sujets (#courses, #travail). Séparer et reclasser?"}},
        {600,
         800,
         "en_US.UTF-8",
         {"Image pasted. Scribble on it?", "“Xy7•••” looks like a password. Is it one?",
          "3 bullet points found. Make them tasks?",
          "This note covers 2 topics (#courses, #travail). Split and refile?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        // The language has to be set before open_note makes the view, whose texts are compared
        // below.
        lang_.emplace("LANG", c.lang);
        app::Tesmora& view = open_note(FOUR_BANNERS, c.width, c.height);
        view.shown.pasted_image_id = "0000-1111";
        // Waiting for the list banner first gives meaning to the check that follows: the banners
        // are drawn by then, and the topics are missing because of the delay, not because nothing
        // has been rendered yet.
        ASSERT_TRUE(shows("b-puces"));
        // The topics wait for three minutes after opening.
        EXPECT_FALSE(widget("b-sujets"));
        open_for_three_minutes();
        ASSERT_TRUE(shows("b-sujets"));
        // The same index serves ids and messages, so both arrays must keep the same order.
        const char* ids[] = {"b-image", "b-mdp", "b-puces", "b-sujets"};
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(texts(ids[i]).contains(QString::fromUtf8(c.messages[static_cast<std::size_t>(i)])))
                << ids[i];
            // Comparing each banner with the one before it is enough to fix the whole order.
            if (i > 0) {
                EXPECT_GT(top_of(ids[i]), top_of(ids[i - 1]));
            }
        }
        // Under the title, above the text.
        EXPECT_GT(top_of("b-image"), top_of("titre"));
        EXPECT_GT(top_of("corps"), top_of("b-sujets"));
        // The next case needs a new view, made in its own language and size.
        close_view();
    }
}

TEST_F(Banners, NoOpenNoteNoBanner)
{
    app::Tesmora& view = open_note(FOUR_BANNERS);
    view.shown.pasted_image_id = "0000-1111";
    // The pasted image is still set here, so the image banner too has to depend on an open note
    // and not on the image alone.
    view.editing.open_note_id.reset();
    view.render();
    EXPECT_TRUE(view.render_banners().empty());
    // An id that is set but matches no note must give an empty list as well.
    view.editing.open_note_id = "not-a-note";
    EXPECT_TRUE(view.render_banners().empty());
}

TEST_F(Banners, ButtonsWrapUnderTheQuestionWhenTheyDoNotFitBesideIt)
{
    // The frame is laid out by hand, without a view: setting the layout's geometry places the
    // question and the buttons at once, at whatever width is wanted.
    QWidget* frame =
        editor::banner_frame("b-test", "key-round", 19, QStringLiteral("Une question assez longue"));
    for (const char* id : {"b-test-oui", "b-test-non"})
        frame->layout()->addWidget(kit::text_button(id, QString::fromUtf8(id), false, frame));
    QWidget* question = frame->layout()->itemAt(0)->widget();
    QWidget* yes = frame->findChild<QWidget*>("b-test-oui");
    QWidget* no = frame->findChild<QWidget*>("b-test-non");
    // At 800 px everything fits in one row, so the question and the first button share their
    // vertical middle.
    frame->layout()->setGeometry(QRect(0, 0, 800, frame->layout()->heightForWidth(800)));
    EXPECT_EQ(yes->y() + yes->height() / 2, question->y() + question->height() / 2);
    // The inner margin is 14 px, and QRect::right() is the last pixel inside the rectangle, hence
    // the extra 1: 800 - 14 - 1 = 785.
    EXPECT_EQ(no->geometry().right(), 800 - 14 - 1);
    EXPECT_GE(question->width(), 180);

    // At 300 px the buttons go to a row of their own, at least 10 px below the question, and still
    // end at the right margin.
    frame->layout()->setGeometry(QRect(0, 0, 300, frame->layout()->heightForWidth(300)));
    EXPECT_GE(yes->y(), question->geometry().bottom() + 10);
    EXPECT_EQ(no->geometry().right(), 300 - 14 - 1);
    // Alone in its row, the question takes all the width between the two margins: 300 - 28 = 272.
    EXPECT_EQ(question->width(), 300 - 28);
    // The frame was given no parent, so the test owns it; the buttons are its children and go with
    // it.
    delete frame;
}

TEST_F(Banners, AClickOnABannersButtonLeavesTheFocusInTheBodyWhereTheCursorWas)
{
    struct Case
    {
        const char* button;
        int width, height;
        bool pasted_image;
    };
    // Yes and no answers, in wide and narrow windows. Only the image case sets pasted_image,
    // because nothing in the text brings up that banner.
    const Case cases[] = {
        {"b-mdp-oui", 1320, 840, false},  {"b-mdp-non", 1320, 840, false}, {"b-puces-oui", 1320, 840, false},
        {"b-puces-non", 420, 800, false}, {"b-mdp-oui", 420, 800, false},  {"b-image-non", 1320, 840, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.width < 700 ? " narrow" : " wide"));
        // The cursor in the first line: what a banner's answer rewrites comes after it.
        app::Tesmora& view =
            open_note("Courses\n- pain\n- lait\nMot de passe : Xy7#kq9Lm2!", c.width, c.height);
        // Qt gives keyboard focus only within the active window, so without this step the focus
        // checks would fail whatever the banners do.
        QApplication::setActiveWindow(&view);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        if (c.pasted_image) view.shown.pasted_image_id = "0000-1111";
        ASSERT_TRUE(shows(c.button));
        QPlainTextEdit* body = view.inputs.body_editor;
        body->setFocus(Qt::MouseFocusReason);
        QTextCursor cursor = body->textCursor();
        // Position 4 is inside "Courses", and the list only starts at position 8. Turning "- pain"
        // into "- [ ] pain" therefore cannot shift the cursor for a good reason.
        cursor.setPosition(4);
        body->setTextCursor(cursor);
        ASSERT_TRUE(body->hasFocus());

        click(c.button);
        // The banners are rebuilt after the answer, and the removal of the clicked button must not
        // pass the focus on to some other widget.
        view.render();
        settle();
        EXPECT_EQ(QApplication::focusWidget(), body)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : "(none)");
        EXPECT_EQ(body->textCursor().position(), 4);
        EXPECT_FALSE(body->textCursor().hasSelection());
        close_view();
    }
}

TEST_F(Banners, ImageBannerGoesWithNoThanks)
{
    app::Tesmora& view = open_note("texte");
    view.shown.pasted_image_id = "0000-1111";
    ASSERT_TRUE(shows("b-image-non"));
    click("b-image-non");
    // The click itself forgets the image; the banner only leaves with the render that follows.
    EXPECT_FALSE(view.shown.pasted_image_id);
    view.render();
    settle();
    EXPECT_FALSE(widget("b-image"));
}

TEST_F(Banners, DecliningAListMovesTheBannerToTheNext)
{
    // Two lists parted by a blank line, with 2 and 3 items, so that the count in the message tells
    // which of them the banner is about.
    app::Tesmora& view = open_note("- a\n- b\n\n- c\n- d\n- e");
    ASSERT_TRUE(shows("b-puces"));
    EXPECT_TRUE(texts("b-puces").contains("2 points détectés. En faire des tâches?"));
    click("b-puces-non");
    // The refusal is kept for this list of this note, not for the note as a whole, which is why
    // the second list is still offered.
    EXPECT_TRUE(view.dismissals.dismissed_bullets.contains({note_id, 0}));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return texts("b-puces").contains("3 points détectés. En faire des tâches?"); }, GENEROUS_MS));
}

TEST_F(Banners, ConvertingAListWritesTaskLines)
{
    app::Tesmora& view = open_note("Courses\n- pain\n- lait\nfin");
    ASSERT_TRUE(shows("b-puces-oui"));
    click("b-puces-oui");
    EXPECT_EQ(view.editor_body(), "Courses\n- [ ] pain\n- [ ] lait\nfin");
    EXPECT_EQ(sql_row(note_id)->body, "Courses\n- [ ] pain\n- [ ] lait\nfin");
    EXPECT_EQ(toast_text(), "Transformé en tâches");
    view.render();
    settle();
    // The new lines still begin with "- ", yet as tasks they must not be offered for conversion
    // again.
    EXPECT_FALSE(widget("b-puces"));
}

TEST_F(Banners, AListThatMovedSinceTheBannerWasDrawnIsLeftAlone)
{
    app::Tesmora& view = open_note("Courses\n- pain\n- lait\nfin");
    ASSERT_TRUE(shows("b-puces-oui"));
    // The banner showed lines 1 to 3; a line typed above moved the list down one line.
    view.set_editor_body("Titre\nCourses\n- pain\n- lait\nfin");
    view.on_bullets_to_tasks(1, 3);
    EXPECT_EQ(view.editor_body(), "Titre\nCourses\n- pain\n- lait\nfin");
    EXPECT_NE(toast_text(), "Transformé en tâches");

    // A list that still starts on the line is converted as far as it reaches now.
    view.set_editor_body("Courses\n- pain\n- lait\n- œufs\nfin");
    view.on_bullets_to_tasks(1, 3);
    EXPECT_EQ(view.editor_body(), "Courses\n- [ ] pain\n- [ ] lait\n- [ ] œufs\nfin");
}

TEST_F(Banners, SplittingMovesEveryPartButTheFirstIntoNotesOfItsOwn)
{
    // This older note tagged #travail lies in "Bureau", which gives the part with the same tag its
    // folder. No other note has #lecture, so that part stays in "Maison" with the note it came
    // from.
    add_note("Liste", "#travail réunion", "Bureau");
    app::Tesmora& view =
        open_note("# Courses\npain #maison\n\n# Travail\nréunion #travail\n\n# Lecture\nun livre #lecture");
    // The answer is recorded on the note although the value is not in its text; what counts below
    // is that the new notes inherit it.
    view.answer_password_banner("Xy7#kq9Lm2!", true);
    open_for_three_minutes();
    ASSERT_TRUE(shows("b-sujets-oui"));
    click("b-sujets-oui");
    EXPECT_EQ(toast_text(), "2 nouvelle(s) note(s) créée(s) et classée(s)");
    // The first part stays in the open note, without the blank line that separated it from the
    // next one.
    EXPECT_EQ(view.editor_body(), "# Courses\npain #maison");
    EXPECT_EQ(sql_row(note_id)->body, "# Courses\npain #maison");
    std::map<std::string, records::Note> made;
    const auto live = other().live_notes();
    ASSERT_TRUE(live);
    for (const records::Note& note : *live)
        made.emplace(note.title, note);
    // These checks must come before made[...], which would insert an empty note for a missing
    // title.
    ASSERT_TRUE(made.contains("Travail"));
    ASSERT_TRUE(made.contains("Lecture"));
    EXPECT_EQ(made["Travail"].body, "# Travail\nréunion #travail");
    EXPECT_EQ(made["Travail"].folder, "Bureau");
    EXPECT_EQ(made["Lecture"].folder, "Maison");
    // The password answers go along, so a hidden password stays hidden in the new notes.
    EXPECT_EQ(made["Lecture"].secrets.yes.size(), 1u);
    EXPECT_TRUE(view.dismissals.dismissed_splits.contains(note_id));
    view.render();
    settle();
    EXPECT_FALSE(widget("b-sujets"));
}

TEST_F(Banners, UndoingASplitTakesItsNotesAwayAndRedoingItBringsThemBack)
{
    const std::string whole = "# Courses\npain #maison\n\n# Travail\nréunion #travail";
    app::Tesmora& view = open_note(whole);
    open_for_three_minutes();
    ASSERT_TRUE(shows("b-sujets-oui"));
    click("b-sujets-oui");
    ASSERT_EQ(view.editor_body(), "# Courses\npain #maison");
    // Sorting makes the comparison independent of the order in which the notes are read. A note in
    // the trash is not live, so its title drops out of the list.
    const auto live_titles = [&] {
        std::vector<std::string> titles;
        const auto live = other().live_notes();
        for (const records::Note& note : live.value())
            titles.push_back(note.title);
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    ASSERT_EQ(live_titles(), (std::vector<std::string>{"Note", "Travail"}));

    // The editor's own undo: the long note has its part back, and the part's note is gone, so
    // that the text is not there twice.
    view.inputs.body_editor->undo();
    settle();
    EXPECT_EQ(view.editor_body(), whole);
    EXPECT_EQ(live_titles(), (std::vector<std::string>{"Note"}));
    // The undo changes the editor text; the save shows that the stored row gets the whole text
    // back too.
    EXPECT_TRUE(view.save_open_note());
    EXPECT_EQ(sql_row(note_id)->body, whole);
    EXPECT_EQ(toast_text(), "Séparation annulée : 1 note(s) mise(s) à la corbeille");

    // One redo is enough for both the text and the note, just as one undo took both back.
    view.inputs.body_editor->redo();
    settle();
    EXPECT_EQ(view.editor_body(), "# Courses\npain #maison");
    EXPECT_EQ(live_titles(), (std::vector<std::string>{"Note", "Travail"}));

    // Undone and typed over, the split cannot come back: its note stays in the trash.
    view.inputs.body_editor->undo();
    settle();
    // Typing after an undo discards the editor's redo history, so the step that could bring the
    // note back has to be dropped with it.
    QTest::keyClicks(view.inputs.body_editor, "x");
    settle();
    EXPECT_FALSE(view.editing.split_step);
    EXPECT_EQ(live_titles(), (std::vector<std::string>{"Note"}));
}

TEST_F(Banners, ASplitsUndoIsForgottenWithItsNote)
{
    records::Note other_note = add_note("Autre", "rien");
    app::Tesmora& view = open_note("# Courses\npain #maison\n\n# Travail\nréunion #travail");
    open_for_three_minutes();
    ASSERT_TRUE(shows("b-sujets-oui"));
    click("b-sujets-oui");
    // The step must exist at this point, or its absence at the end would prove nothing.
    ASSERT_TRUE(view.editing.split_step);
    // Another note in the editor starts another history: typing there takes nothing away.
    view.open_note(other_note.id);
    settle();
    QTest::keyClicks(view.inputs.body_editor, "x");
    settle();
    EXPECT_FALSE(view.editing.split_step);
    // "Note", "Autre" and "Travail" are all still live: the typing was not taken for an undo of
    // the split.
    EXPECT_EQ(other().live_notes().value().size(), 3u);
}

TEST_F(Banners, APartWhoseNoteCannotBeWrittenStaysInTheOpenNote)
{
    app::Tesmora& view =
        open_note("# Courses\npain #maison\n\n# Travail\nréunion #travail\n\n# Lecture\nun livre #lecture");
    // The trigger makes SQLite refuse the insert of one title only. "Lecture" comes after the
    // refused part, so the test also shows that a failure does not stop the parts that follow.
    exec("CREATE TRIGGER refuse_travail BEFORE INSERT ON notes WHEN NEW.title = 'Travail' BEGIN SELECT "
         "RAISE(ABORT, 'disque plein'); END");
    open_for_three_minutes();
    ASSERT_TRUE(shows("b-sujets-oui"));
    click("b-sujets-oui");
    EXPECT_NE(toast_text().find("1 nouvelle(s) note(s) créée(s) et classée(s), 1 non créée(s) : "),
              std::string::npos)
        << toast_text();
    EXPECT_NE(toast_text().find("disque plein"), std::string::npos);
    // Nothing is lost: the part of the note that could not be written is still in it.
    EXPECT_EQ(view.editor_body(), "# Courses\npain #maison\n\n# Travail\nréunion #travail");
    EXPECT_EQ(sql_row(note_id)->body, "# Courses\npain #maison\n\n# Travail\nréunion #travail");
    // Title and body must match in the same note, as the part that was written has to be complete.
    bool lecture = false;
    const auto live = other().live_notes();
    ASSERT_TRUE(live);
    for (const records::Note& note : *live)
        lecture = lecture || (note.title == "Lecture" && note.body == "# Lecture\nun livre #lecture");
    EXPECT_TRUE(lecture);
}

TEST_F(Banners, NoPartWrittenChangesNothing)
{
    app::Tesmora& view = open_note("# Un\nun #a\n\n# Deux\ndeux #b");
    // The trigger refuses every insert, so it can only be made once open_note has stored the note.
    exec("CREATE TRIGGER refuse_all BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    open_for_three_minutes();
    ASSERT_TRUE(shows("b-sujets-oui"));
    click("b-sujets-oui");
    EXPECT_NE(
        toast_text().find("0 nouvelle(s) note(s) créée(s) et classée(s), 1 non créée(s) : disque plein"),
        std::string::npos)
        << toast_text();
    EXPECT_EQ(view.editor_body(), "# Un\nun #a\n\n# Deux\ndeux #b");
    // With nothing moved the split does not count as answered, so the note is not marked as
    // dismissed.
    EXPECT_FALSE(view.dismissals.dismissed_splits.contains(note_id));
}

} // namespace
