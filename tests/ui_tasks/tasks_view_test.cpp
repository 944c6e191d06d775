// The tasks view and the task-line edits, driven by element id over a real store.
#include "../support/raw_connection.h"
#include "ui/view_fixture.h"

#include "ui/accessible_tree.h"

#include "analysis/tasks.h"
#include "ui/body/body_editor.h"
#include "ui/kit/labels.h"
#include "ui/tasks/progress_bar.h"
#include "ui/tasks/task_lists.h"
#include "ui/tasks/tasks_screen.h"
#include "ui/theme/language.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::app::testing {
namespace {

// The tests share a window shown on the task list and a second store handle, other(), which reads
// what was really written or plays another process. They find widgets by element id, so ids are
// part of what is tested. The usual order is to add notes, open the list, act, let the window
// settle, then compare widgets, view state and stored bodies.
class TasksViewTest : public ViewTest
{
protected:
    // The notes a test needs are added before this call. settle() comes last so that the rows
    // exist when a test looks them up by id. The list opens under the to-do filter, which several
    // tests rely on without choosing it.
    Tesmora& open_tasks(int width = 1320)
    {
        Tesmora& v = open_view(width);
        v.on_show_tasks();
        settle();
        return v;
    }

    // Reads through other(), so a test sees the saved body and not text that is still only in the
    // editor. The result has two levels: the read can fail, or succeed without a note. Either one
    // fails the test and gives an empty string, so the caller can go on without dereferencing
    // nothing.
    std::string stored_body(const std::string& id)
    {
        auto note = other().get_note(id);
        EXPECT_TRUE(note && *note);
        return note && *note ? (*note)->body : std::string();
    }

    // Same two checks as stored_body(), for tests that need other fields such as the modification
    // time. A missing note gives a default one after the failure is recorded.
    records::Note stored(const std::string& id)
    {
        auto note = other().get_note(id);
        EXPECT_TRUE(note && *note);
        return note && *note ? **note : records::Note{};
    }

    // A label that is absent and one that is hidden both give an empty string, so isEmpty() here
    // means that the user sees no such text.
    QString empty_text()
    {
        auto* label = element<QLabel>("taches-vide");
        return label && label->isVisible() ? label->text() : QString();
    }

    // Every write to the notes table fails from now on, as on a full disk.
    void break_note_writes()
    {
        // RAISE(ABORT) makes the statement fail and undoes what it did. The triggers are created
        // through other(), but they belong to the database schema, so they act on the window's own
        // writes as well. Call this after the notes of the test are added, because add_note()
        // needs its inserts to work.
        const char* sql =
            "CREATE TRIGGER no_insert BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'disque plein'); END;"
            "CREATE TRIGGER no_update BEFORE UPDATE ON notes BEGIN SELECT RAISE(ABORT, 'disque plein'); END;";
        ASSERT_EQ(sqlite3_exec(tesmora::testing::raw_connection(other()), sql, nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }

    // The ASSERT lines leave only this helper when they fail, and the calling test goes on. The
    // text is set as given, outer blanks included, so trimming is left to the view under test.
    void press_enter_in_quick_add(const QString& text)
    {
        QLineEdit* input = element<QLineEdit>("nouvelle-tache");
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(input->isVisible());
        input->setText(text);
        QTest::keyClick(input, Qt::Key_Return);
        settle();
    }

    // A template because tests pass both records::Note and records::ListedNote; only the id is
    // used. The line counts from 0 over all lines of the body, not over tasks: in "- [ ]
    // pain\ntexte\n- [x] lait" the row of "lait" ends in "-2".
    template <typename Note> std::string row(const Note& note, std::size_t line)
    {
        return fmt::format("t-{}-{}", note.id, line);
    }

    // The texts of the labels inside element `id`, joined by "|".
    QString texts_in(const std::string& id)
    {
        // The search goes through all nested children, not just direct ones. A missing element
        // gives an empty string, the same as an element without text.
        QStringList texts;
        if (QWidget* found = element(id.c_str())) {
            for (auto* label : found->findChildren<QLabel*>()) {
                if (!label->text().isEmpty()) texts << label->text();
            }
        }
        return texts.join(QLatin1Char('|'));
    }

    // Also false when the row or its label does not exist, so a test that expects false should
    // check elsewhere that the row is there.
    bool struck_out(const std::string& id)
    {
        QWidget* found = element(id.c_str());
        auto* label = found ? found->findChild<QLabel*>(QStringLiteral("texte-tache")) : nullptr;
        return label && label->font().strikeOut();
    }

    // Each note with task lines that pass the filter has a group, or with `only_first` the groups made
    // so far are those of the first such notes, with no gap; each has one header, whose id holds its
    // note's index among all notes.
    void expect_group_ids_follow_the_notes(const Tesmora& v, bool only_first = false)
    {
        // Set at the first note whose group is missing. A group found after that would mean a gap,
        // so the groups made must be an unbroken run from the top of the list.
        bool end_of_built = false;
        for (std::size_t i = 0; i < v.lists().notes().size(); ++i) {
            const QString id = QString::fromStdString(fmt::format("groupe-{}", i));
            const auto headers = view_->findChildren<QWidget*>(id);
            // What should be shown is worked out again from the stored body and the current
            // filter, independently of the widgets. A note with no passing line must have no
            // header, yet it still uses up its index: if only the third note has tasks, its header
            // is "groupe-2" and there is no "groupe-0".
            if (tasks::filter_tasks(
                    analysis::task_lines(v.lists().stored_note(v.lists().notes()[i].id).value().body),
                    v.shown.tasks_filter)
                    .empty()) {
                EXPECT_TRUE(headers.isEmpty()) << id.toStdString();
                continue;
            }
            if (headers.isEmpty()) {
                EXPECT_TRUE(only_first) << id.toStdString() << " is missing";
                end_of_built = true;
                continue;
            }
            EXPECT_FALSE(end_of_built) << id.toStdString() << " comes after a group not made";
            // All matches are counted instead of taking the first, so that an old header still
            // carrying the id beside its replacement is noticed.
            ASSERT_EQ(headers.size(), 1) << id.toStdString();
            // The label class has no meta-object of its own, so findChild cannot tell it apart.
            const tesmora::ui::kit::ElidedLabel* title = nullptr;
            // Keeps the first child that is an elided label. Comparing its text with the title of
            // note i shows that the id is on the right note's header, not merely that the id
            // exists.
            for (QWidget* child : headers.front()->findChildren<QWidget*>()) {
                if (!title) title = dynamic_cast<const tesmora::ui::kit::ElidedLabel*>(child);
            }
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text().toStdString(), v.lists().notes()[i].title) << id.toStdString();
        }
    }

    QScrollBar* list_scroll_bar()
    {
        // QScrollArea puts its content widget inside a viewport, so the area is two parents up:
        // list, viewport, area. If that nesting changes, qobject_cast gives null and the callers'
        // ASSERT_NE stops the test.
        QWidget* list = element("toutes-taches");
        auto* area = list ? qobject_cast<QScrollArea*>(list->parentWidget()->parentWidget()) : nullptr;
        return area ? area->verticalScrollBar() : nullptr;
    }
};

TEST_F(TasksViewTest, TasksReadAsCheckBoxesAndTheShownFilterIsTheCheckedOne)
{
    records::Note note = add_note("Courses", "- [ ] pain\ntexte\n- [x] lait");
    Tesmora& v = open_tasks();
    v.on_tasks_filter_all();
    v.render();
    settle();
    // The whole check runs once per language, since the role and the checked state must not depend
    // on the translated texts.
    for (const char* lang : {"fr", "en"}) {
        SCOPED_TRACE(lang);
        v.on_set_language(lang);
        v.render();
        settle();
        struct Task
        {
            std::size_t line;
            const char* name;
            bool done;
        };
        for (const Task& task : {Task{0, "pain", false}, Task{2, "lait", true}}) {
            QWidget* found = element(row(note, task.line).c_str());
            ASSERT_NE(found, nullptr) << task.name;
            QAccessibleInterface* box = tesmora::ui::testing::accessible(*found);
            EXPECT_EQ(box->role(), QAccessible::CheckBox) << task.name;
            // The accessible name may go on after a comma, so only the part before the first comma
            // is compared with the task's text.
            EXPECT_EQ(box->text(QAccessible::Name).section(',', 0, 0), task.name);
            EXPECT_TRUE(box->state().checkable) << task.name;
            EXPECT_EQ(box->state().checked, task.done) << task.name;
        }

        const char* chips[] = {"f-toutes", "f-afaire", "f-faites"};
        for (const char* shown : chips) {
            SCOPED_TRACE(shown);
            click(shown);
            v.render();
            settle();
            // After each click all three chips are read, not just the clicked one. This shows that
            // exactly one is checked, as in a radio group.
            for (const char* chip : chips) {
                QWidget* found = element(chip);
                ASSERT_NE(found, nullptr) << chip;
                QAccessibleInterface* choice = tesmora::ui::testing::accessible(*found);
                EXPECT_EQ(choice->role(), QAccessible::RadioButton) << chip;
                EXPECT_EQ(choice->state().checked, std::string_view(chip) == shown) << chip;
            }
        }
        click("f-toutes");
        v.render();
        settle();
    }
}

TEST_F(TasksViewTest, TicksAndUnticksTheStoredLineOfANoteThatIsNotOpen)
{
    records::Note other_note = add_note("Ailleurs", "rien");
    records::Note note = add_note("Courses", "- [ ] pain\ntexte\n- [X] lait\n- [ ] oeufs");
    Tesmora& v = open_tasks();
    // With another note open, the tick has to change the stored body of "Courses" and cannot go
    // through the editor. The list is then shown again before any row is clicked.
    v.open_note(other_note.id);
    v.on_show_tasks();
    settle();
    v.on_tasks_filter_all();
    settle();
    // Taken before the tick, because the tick must raise the modification time. That is also what
    // brings the note to the front of the list after the reload.
    const int64_t before = stored(note.id).modified;

    click(row(note, 0).c_str());
    EXPECT_EQ(stored_body(note.id), "- [x] pain\ntexte\n- [X] lait\n- [ ] oeufs");
    EXPECT_GT(stored(note.id).modified, before);
    ASSERT_FALSE(v.lists().notes().empty());
    EXPECT_EQ(v.lists().notes().front().id, note.id); // most recently modified first after the reload

    click(row(note, 2).c_str()); // "[X]" unticks to "[ ]"
    EXPECT_EQ(stored_body(note.id), "- [x] pain\ntexte\n- [ ] lait\n- [ ] oeufs");
    EXPECT_EQ(v.counters.tasks_done, 1u);
    EXPECT_EQ(v.counters.tasks_total, 3u);
}

TEST_F(TasksViewTest, TickingOrUntickingATaskChangesNoWordCount)
{
    records::Note note = add_note("Courses", "- [ ] pain complet\n- [x] lait");
    Tesmora& v = open_tasks();
    v.on_tasks_filter_all();
    settle();
    const uint64_t words = v.counters.word_count;
    click(row(note, 0).c_str());
    ASSERT_EQ(stored_body(note.id), "- [x] pain complet\n- [x] lait");
    click(row(note, 1).c_str());
    ASSERT_EQ(stored_body(note.id), "- [x] pain complet\n- [ ] lait");
    EXPECT_EQ(v.counters.word_count, words);
    EXPECT_FALSE(v.counters.word_gain);
    // The label must exist and be hidden; a missing element fails as well, so a renamed id cannot
    // make this check pass by accident.
    QWidget* gain = element("mots-gain");
    EXPECT_TRUE(gain && !gain->isVisible());
}

TEST_F(TasksViewTest, AFullDiskIsSaidInTheUsersWords)
{
    Tesmora& v = open_tasks();
    // The window's database may not take one page more, as on a full disk.
    const std::string pages = [&] {
        // Reads the present size of the database in pages, which becomes the upper limit just
        // below.
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(tesmora::testing::raw_connection(v.store), "PRAGMA page_count", -1, &stmt,
                           nullptr);
        sqlite3_step(stmt);
        const std::string count = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return count;
    }();
    // SQLite keeps max_page_count per connection and does not store it in the file. It must
    // therefore be set on the connection of v.store, which does the writing, and not on other().
    ASSERT_EQ(sqlite3_exec(tesmora::testing::raw_connection(v.store),
                           ("PRAGMA max_page_count = " + pages).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A short task could fit in space left in pages the file already has. 50,000 characters need
    // new ones, over twelve at 4096 bytes a page, so the write runs into the limit.
    const std::string long_task(50'000, 'x');
    EXPECT_FALSE(v.add_task(long_task));
    EXPECT_EQ(v.message.toast, "Tâche non ajoutée : plus de place sur le disque (database or disk is full)");
    // The same failure is repeated after the language change, so the message must be built when
    // the error happens. The part in parentheses is SQLite's own text and stays the same in both
    // languages.
    ui::theme::set_language("en");
    EXPECT_FALSE(v.add_task(long_task));
    EXPECT_EQ(v.message.toast, "Task not added: no space left on the disk (database or disk is full)");
}

TEST_F(TasksViewTest, ARowTickedUnderToDoLeavesTheList)
{
    records::Note note = add_note("Courses", "- [ ] pain\n- [ ] lait");
    open_tasks();
    click(row(note, 1).c_str());
    EXPECT_EQ(stored_body(note.id), "- [ ] pain\n- [x] lait");
    EXPECT_EQ(element(row(note, 1).c_str()), nullptr);
    EXPECT_NE(element(row(note, 0).c_str()), nullptr);
}

TEST_F(TasksViewTest, TheLastOpenRowTickedLeavesTheEmptyText)
{
    records::Note note = add_note("Courses", "- [ ] pain");
    open_tasks();
    EXPECT_TRUE(empty_text().isEmpty());
    click(row(note, 0).c_str());
    EXPECT_EQ(element(row(note, 0).c_str()), nullptr);
    EXPECT_EQ(empty_text(), QStringLiteral("Rien à faire. Bravo!"));
    // The task has moved from one filter to the other: the same id is found again under the done
    // filter, now with its text struck out.
    click("f-faites");
    EXPECT_TRUE(empty_text().isEmpty());
    EXPECT_TRUE(struck_out(row(note, 0)));
}

TEST_F(TasksViewTest, FiltersAndEmptyTexts)
{
    add_note("Un", "pas de tâche");
    add_note("Deux", "- [x] faite");
    open_tasks();
    EXPECT_EQ(empty_text(), QStringLiteral("Rien à faire. Bravo!")); // all done under "À faire"
    click("f-faites");
    EXPECT_TRUE(empty_text().isEmpty());
    click("f-toutes");
    EXPECT_TRUE(empty_text().isEmpty());
}

TEST_F(TasksViewTest, EmptyTextsWithNoTaskLineAtAll)
{
    add_note("Un", "pas de tâche");
    Tesmora& v = open_tasks();
    EXPECT_EQ(empty_text(), QStringLiteral("Rien à faire. Bravo!"));
    click("f-faites");
    EXPECT_EQ(empty_text(), QStringLiteral("Aucune tâche faite pour l'instant"));
    click("f-toutes");
    EXPECT_EQ(empty_text(), QStringLiteral("Rien à faire. Bravo!"));
    auto* screen = static_cast<tasks::TasksScreen*>(v.screen(Panel::Tasks));
    // With no task line the share would be 0 out of 0. It must come out as exactly 0; a NaN would
    // fail this comparison.
    EXPECT_EQ(screen->progress().fraction(), 0.0f);
    EXPECT_EQ(screen->progress().fill_width(), 0.0);
}

TEST_F(TasksViewTest, GroupIdsCountEveryNoteAndRowsFollowTheFilter)
{
    records::Note third = add_note("Trois", "- [ ] a\n- [x] b\n- [x] c");
    add_note("Deux", "rien");
    add_note("Un", "rien non plus");
    Tesmora& v = open_tasks();
    ASSERT_EQ(v.lists().notes().size(), 3u);
    // The list puts the latest note first, so the first one added is at index 2. It is the only
    // note with tasks, and its header is still "groupe-2" because the two notes above it count
    // too.
    ASSERT_EQ(v.lists().notes()[2].id, third.id);
    EXPECT_NE(element("groupe-2"), nullptr);
    EXPECT_NE(element(row(third, 0).c_str()), nullptr);
    EXPECT_EQ(element(row(third, 1).c_str()), nullptr);
    // One open task line: no mark-all button, under any filter.
    EXPECT_EQ(element(("tout-" + third.id).c_str()), nullptr);
    click("f-faites");
    EXPECT_EQ(element(row(third, 0).c_str()), nullptr);
    EXPECT_NE(element(row(third, 1).c_str()), nullptr);
    EXPECT_NE(element(row(third, 2).c_str()), nullptr);
    click("f-toutes");
    for (std::size_t line = 0; line < 3; ++line)
        EXPECT_NE(element(row(third, line).c_str()), nullptr);
    EXPECT_EQ(element(("tout-" + third.id).c_str()), nullptr);
}

TEST_F(TasksViewTest, ATickMakesOnlyTheTickedNotesGroupAgain)
{
    records::Note elsewhere = add_note("Ailleurs", "rien");
    // "demain" gives this row a due badge, whose text is compared at the end of the test after the
    // change of language. Both notes start with two open lines, so both have a mark-all button.
    records::Note b = add_note("Bureau", "- [ ] imprimer demain\n- [ ] ranger");
    records::Note a = add_note("Achats", "- [ ] pain\n- [ ] lait\n- [x] oeufs");
    Tesmora& v = open_tasks();
    v.open_note(elsewhere.id);
    v.on_show_tasks();
    settle();
    v.on_tasks_filter_all();
    settle();
    // A QPointer turns null when its widget is deleted. Comparing it with a new lookup therefore
    // proves that the same object is still there, which a plain pointer could not do if a new
    // widget reused the address.
    const QPointer<QWidget> b_rows[] = {element(row(b, 0).c_str()), element(row(b, 1).c_str())};
    const QPointer<QWidget> b_button = element(("tout-" + b.id).c_str());
    const QPointer<QWidget> a_row = element(row(a, 0).c_str());
    ASSERT_TRUE(b_rows[0] && b_rows[1] && b_button && a_row);
    ASSERT_NE(element(("tout-" + a.id).c_str()), nullptr);
    EXPECT_FALSE(struck_out(row(a, 1)));

    // The handler is called directly and followed by render() without settle(), so that the next
    // check sees the moment when replaced widgets may still be waiting for deletion.
    v.on_toggle_task(a.id, 1);
    v.render();
    // At once, before the event loop deletes the replaced widgets, a lookup finds only the new row.
    EXPECT_EQ(view_->findChildren<QWidget*>(QString::fromStdString(row(a, 1))).size(), 1);
    settle();
    ASSERT_EQ(stored_body(a.id), "- [ ] pain\n- [x] lait\n- [x] oeufs");
    // The other note's widgets stay, the very same objects, still shown.
    EXPECT_EQ(element(row(b, 0).c_str()), b_rows[0].data());
    EXPECT_EQ(element(row(b, 1).c_str()), b_rows[1].data());
    EXPECT_EQ(element(("tout-" + b.id).c_str()), b_button.data());
    EXPECT_TRUE(b_rows[0]->isVisible() && b_rows[1]->isVisible());
    // The ticked note's group is made again: the new state, no mark-all button for one open line.
    EXPECT_TRUE(a_row.isNull());
    EXPECT_TRUE(struck_out(row(a, 1)));
    EXPECT_FALSE(struck_out(row(a, 0)));
    // The tick leaves "pain" as the only open line of this note, down from two, and the button
    // shows only from two open lines on.
    EXPECT_EQ(element(("tout-" + a.id).c_str()), nullptr);
    expect_group_ids_follow_the_notes(v);

    // Another filter: only the rows that pass, in whatever widgets.
    click("f-afaire");
    EXPECT_NE(element(row(a, 0).c_str()), nullptr);
    EXPECT_EQ(element(row(a, 1).c_str()), nullptr);
    EXPECT_EQ(element(row(a, 2).c_str()), nullptr);
    EXPECT_NE(element(row(b, 0).c_str()), nullptr);
    EXPECT_NE(element(row(b, 1).c_str()), nullptr);
    EXPECT_FALSE(struck_out(row(b, 0)));
    expect_group_ids_follow_the_notes(v);

    // Another language: every group is made again in it.
    const QPointer<QWidget> b_row_fr = element(row(b, 0).c_str());
    EXPECT_EQ(texts_in("tout-" + b.id), QStringLiteral("Tout marquer fait"));
    v.on_set_language("en");
    settle();
    EXPECT_TRUE(b_row_fr.isNull());
    EXPECT_EQ(texts_in("tout-" + b.id), QStringLiteral("Mark all done"));
    QWidget* badge = element(row(b, 0).c_str())->findChild<QWidget*>(QStringLiteral("echeance"));
    ASSERT_NE(badge, nullptr);
    auto* badge_text = badge->findChild<QLabel*>();
    ASSERT_NE(badge_text, nullptr);
    // Only the end of the badge is compared, as other text may come before the word. The row of
    // "pain" below has no due date, so its texts are just the task itself.
    EXPECT_TRUE(badge_text->text().endsWith(QStringLiteral("tomorrow"))) << badge_text->text().toStdString();
    EXPECT_EQ(texts_in(row(a, 0)), QStringLiteral("pain"));
}

TEST_F(TasksViewTest, GroupIdsFollowTheNotesWhenATickedNoteMovesToTheTop)
{
    for (const char* title : {"Un", "Deux", "Trois"})
        add_note(title, "- [ ] a\n- [ ] b");
    records::Note without_tasks = add_note("Sans tâche", "texte");
    add_note("Quatre", "- [ ] c\n- [ ] d");
    Tesmora& v = open_tasks();
    v.open_note(without_tasks.id);
    v.on_show_tasks();
    settle();
    expect_group_ids_follow_the_notes(v);
    // The headers of the notes above the one ticked, by note.
    const records::ListedNote last = v.lists().notes().back();
    ASSERT_NE(last.id, without_tasks.id);
    std::vector<std::pair<std::string, QPointer<QWidget>>> headers;
    // Stops before the last note, whose own group is made again by the tick. The note without
    // tasks has no header and is skipped, so each header is stored with its note id instead of
    // relying on its position.
    for (std::size_t i = 0; i + 1 < v.lists().notes().size(); ++i) {
        if (QWidget* header = element(fmt::format("groupe-{}", i).c_str()))
            headers.emplace_back(v.lists().notes()[i].id, header);
    }
    ASSERT_GE(headers.size(), 2u);

    click(row(last, 0).c_str());
    ASSERT_EQ(v.lists().notes().front().id, last.id);
    expect_group_ids_follow_the_notes(v);
    // Those that moved down by one are the same widgets under their new ids.
    for (const auto& [id, header] : headers) {
        // Looks up where the note is now and expects the old widget under that index. The header
        // that was "groupe-0" must answer to "groupe-1" once the ticked note is above it.
        const auto at = std::find_if(v.lists().notes().begin(), v.lists().notes().end(),
                                     [&](const records::ListedNote& n) { return n.id == id; });
        ASSERT_FALSE(header.isNull());
        EXPECT_EQ(element(fmt::format("groupe-{}", at - v.lists().notes().begin()).c_str()), header.data());
    }
    // The click must open the note now at the top, so what a header opens has to follow the move
    // as well as its id.
    click("groupe-0");
    EXPECT_EQ(v.editing.open_note_id, last.id);
}

TEST_F(TasksViewTest, RowsMadeOnScrollAndTheScrollPositionStayAfterATick)
{
    for (int i = 0; i < 150; ++i)
        add_note(fmt::format("Note {}", i), "- [ ] tâche");
    Tesmora& v = open_tasks();
    auto* screen = static_cast<tasks::TasksScreen*>(v.screen(Panel::Tasks));
    // Groups are made in batches as the list is scrolled. With 150 notes the first batch must be
    // some but not all of them, otherwise the scrolling below would test nothing.
    const std::size_t first_batch = screen->groups_built();
    EXPECT_GT(first_batch, 0u);
    EXPECT_LT(first_batch, 150u);
    QScrollBar* bar = list_scroll_bar();
    ASSERT_NE(bar, nullptr);
    bar->setValue(bar->maximum());
    settle();
    const std::size_t scrolled_batch = screen->groups_built();
    EXPECT_GT(scrolled_batch, first_batch);

    // Under the to-do filter a ticked row would leave the list. Showing all tasks keeps it, so its
    // struck-out text can be checked afterwards.
    v.on_tasks_filter_all();
    settle();
    bar->setValue(bar->maximum() / 2);
    settle();
    const int position = bar->value();
    ASSERT_GT(position, 0);
    // Taken from the middle of the first batch, so its row is sure to have been made already.
    const records::ListedNote ticked = v.lists().notes()[first_batch / 2];
    click(row(ticked, 0).c_str());
    EXPECT_EQ(v.lists().notes().front().id, ticked.id);
    // The ticked group has moved to the top, but the view must not jump there. The groups already
    // made must not fall back to a first batch either, since the list would then be too short for
    // this position.
    EXPECT_EQ(bar->value(), position);
    EXPECT_GE(screen->groups_built(), scrolled_batch);
    EXPECT_TRUE(struck_out(row(ticked, 0)));
    expect_group_ids_follow_the_notes(v);
}

TEST_F(TasksViewTest, AScrollBetweenAReloadAndItsFrameMakesNoRowFromTheNewLists)
{
    for (int i = 0; i < 150; ++i)
        add_note(fmt::format("Note {}", i), "- [ ] tâche");
    Tesmora& v = open_tasks();
    auto* screen = static_cast<tasks::TasksScreen*>(v.screen(Panel::Tasks));
    const std::size_t built = screen->groups_built();
    ASSERT_LT(built, 150u);
    // Another process removes the notes at the top of the list; the frame for the shorter lists
    // has not run when the list is scrolled to its end.
    const std::vector<records::ListedNote> removed(v.lists().notes().begin(), v.lists().notes().begin() + 40);
    for (const auto& note : removed)
        ASSERT_TRUE(other().purge_note(note.id));
    // There is no settle() between the reload and the scroll. The lists are already the new ones
    // while the widgets still belong to the old ones; groups made now would mix the two, so the
    // count must not change.
    v.reload();
    QScrollBar* bar = list_scroll_bar();
    ASSERT_NE(bar, nullptr);
    bar->setValue(bar->maximum());
    EXPECT_EQ(screen->groups_built(), built);

    settle();
    // 150 notes less the 40 removed. The last check passes true because only the first groups of
    // the 110 need to have been made.
    ASSERT_EQ(v.lists().notes().size(), 110u);
    for (const auto& note : removed)
        EXPECT_EQ(element(row(note, 0).c_str()), nullptr);
    EXPECT_NE(element(row(v.lists().notes().front(), 0).c_str()), nullptr);
    expect_group_ids_follow_the_notes(v, true);
}

TEST_F(TasksViewTest, ClickingAGroupHeaderOpensTheNote)
{
    records::Note note = add_note("Courses", "- [ ] pain");
    Tesmora& v = open_tasks();
    click("groupe-0");
    EXPECT_EQ(v.shown.view, lists::View::Notes);
    EXPECT_EQ(v.editing.open_note_id, note.id);
}

TEST_F(TasksViewTest, MarkAllDoneKeepsDoneMarksAndSaysSo)
{
    add_note("Ailleurs", "rien");
    records::Note note = add_note("Liste", "- [ ] a\n- [X] b\n- [ ] c\n- [x] d\n- [ ] e");
    Tesmora& v = open_tasks();
    click("f-faites"); // the button also shows where only the done rows are listed
    const std::string button = "tout-" + note.id;
    click(button.c_str());
    EXPECT_EQ(stored_body(note.id), "- [x] a\n- [X] b\n- [x] c\n- [x] d\n- [x] e");
    ASSERT_TRUE(v.message.toast);
    EXPECT_EQ(*v.message.toast, "Toutes les tâches sont faites");
    // The button depends on open lines and not on the rows shown: five done rows are listed here,
    // but none is left to mark.
    EXPECT_EQ(element(button.c_str()), nullptr);
}

TEST_F(TasksViewTest, MarkAllDoneShowsTheErrorWhenTheNoteCannotBeSaved)
{
    add_note("Ailleurs", "rien");
    records::Note note = add_note("Liste", "- [ ] a\n- [ ] b");
    Tesmora& v = open_tasks();
    // The note must not be the open one, so that the change goes to the stored note and not
    // through the editor. With two notes, if the last one is this note, the first is the other.
    if (v.editing.open_note_id == note.id)
        v.open_note(v.lists().notes().back().id == note.id ? v.lists().notes().front().id
                                                           : v.lists().notes().back().id);
    v.on_show_tasks();
    settle();
    ASSERT_NE(v.editing.open_note_id, note.id);
    // Writes are broken only after the switch of note and the frame, so that the click is what
    // meets the failure.
    break_note_writes();
    click(("tout-" + note.id).c_str());
    EXPECT_EQ(stored_body(note.id), "- [ ] a\n- [ ] b");
    ASSERT_TRUE(v.message.toast);
    EXPECT_NE(*v.message.toast, "Toutes les tâches sont faites");
    EXPECT_NE(v.message.toast->find("Tâches non marquées"), std::string::npos) << *v.message.toast;
}

TEST_F(TasksViewTest, MarkAllDoneOnANoteGoneMeanwhileShowsTheError)
{
    add_note("Ailleurs", "rien");
    records::Note note = add_note("Liste", "- [ ] a\n- [ ] b");
    Tesmora& v = open_tasks();
    if (v.editing.open_note_id == note.id)
        v.open_note(v.lists().notes().back().id == note.id ? v.lists().notes().front().id
                                                           : v.lists().notes().back().id);
    v.on_show_tasks();
    settle();
    // Removed behind the window's back and without a reload, so the view still lists the note. The
    // handler then has to notice by itself that the note is gone.
    ASSERT_TRUE(other().purge_note(note.id));
    v.on_mark_all_done(note.id);
    settle();
    ASSERT_TRUE(v.message.toast);
    EXPECT_NE(*v.message.toast, "Toutes les tâches sont faites");
}

TEST_F(TasksViewTest, ProgressBarShowsTheShareOfDoneLinesWhateverTheFilter)
{
    add_note("A", "- [x] a\n- [ ] b");
    add_note("B", "- [ ] c\n- [ ] d");
    Tesmora& v = open_tasks();
    auto* screen = static_cast<tasks::TasksScreen*>(v.screen(Panel::Tasks));
    const tasks::ProgressBar& bar = screen->progress();
    // One done line out of four over both notes gives 0.25. Under the done filter only that one
    // row is listed, and the share must stay 0.25 instead of becoming 1.
    EXPECT_FLOAT_EQ(bar.fraction(), 0.25f);
    EXPECT_NEAR(bar.fill_width(), bar.width() * 0.25, 0.01);
    click("f-faites");
    EXPECT_FLOAT_EQ(bar.fraction(), 0.25f);
}

TEST_F(TasksViewTest, QuickAddAppendsToTheLatestTasksNote)
{
    // Two notes have the same title; the one added later must receive the task and the older one
    // must stay as it was.
    records::Note older = add_note("Tâches", "- [ ] ancienne");
    records::Note tasks_note = add_note("Tâches", "- [ ] a\n");
    Tesmora& v = open_tasks();
    press_enter_in_quick_add(QStringLiteral("  acheter du pain  "));
    // The outer blanks are trimmed, and the body's final newline is used as the line break, so no
    // empty line appears. The second addition below meets a body without a final newline, where a
    // break has to be put in first.
    EXPECT_EQ(stored_body(tasks_note.id), "- [ ] a\n- [ ] acheter du pain");
    EXPECT_EQ(stored_body(older.id), "- [ ] ancienne");
    EXPECT_TRUE(v.inputs.new_task_input->text().isEmpty());
    EXPECT_NE(element(row(tasks_note, 1).c_str()), nullptr);

    press_enter_in_quick_add(QStringLiteral("lait"));
    EXPECT_EQ(stored_body(tasks_note.id), "- [ ] a\n- [ ] acheter du pain\n- [ ] lait");
}

TEST_F(TasksViewTest, QuickAddUnderDoneShowsTheMarkAllButtonOnceTwoLinesAreOpen)
{
    records::Note tasks_note = add_note("Tâches", "- [x] fait\n- [ ] a");
    open_tasks();
    click("f-faites");
    const std::string button = "tout-" + tasks_note.id;
    // One open line is not enough for the button. Adding "b" makes it two, although the new open
    // row does not pass the done filter.
    EXPECT_EQ(element(button.c_str()), nullptr);
    // The rows shown stay the same; only the count of open lines changes.
    press_enter_in_quick_add(QStringLiteral("b"));
    EXPECT_NE(element(button.c_str()), nullptr);
    EXPECT_NE(element(row(tasks_note, 0).c_str()), nullptr);
}

TEST_F(TasksViewTest, QuickAddCreatesTheTasksNoteWhenNoTitleMatchesExactly)
{
    // One title differs in case and the other only by its outer spaces. Neither may be taken for
    // the tasks note, so a third note is expected.
    add_note("tâches", "x");
    add_note(" Tâches ", "y");
    Tesmora& v = open_tasks();
    press_enter_in_quick_add(QStringLiteral("appeler Paul"));
    auto live = other().live_notes();
    ASSERT_TRUE(live);
    const records::Note* created = nullptr;
    for (const auto& note : *live) {
        // Points into the vector held by live, which has to stay alive and unchanged until the
        // last use of created.
        if (note.title == "Tâches") created = &note;
    }
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->body, "- [ ] appeler Paul");
    EXPECT_EQ(live->size(), 3u);
    EXPECT_TRUE(v.inputs.new_task_input->text().isEmpty());
}

TEST_F(TasksViewTest, QuickAddOfBlanksAddsNothingAndKeepsThem)
{
    add_note("Tâches", "- [ ] a");
    Tesmora& v = open_tasks();
    // The version is read on the same handle before and after the key press. An equal value shows
    // that the window wrote nothing to the database.
    const int64_t version = other().data_version();
    press_enter_in_quick_add(QStringLiteral("   "));
    EXPECT_EQ(v.inputs.new_task_input->text(), QStringLiteral("   "));
    EXPECT_EQ(other().data_version(), version);
}

TEST_F(TasksViewTest, QuickAddKeepsTheTypedTaskWhenTheStoreFails)
{
    records::Note tasks_note = add_note("Tâches", "- [ ] a");
    Tesmora& v = open_tasks();
    break_note_writes();
    press_enter_in_quick_add(QStringLiteral("ne pas perdre"));
    // The field is emptied only after the task has been saved, so on failure the user still has
    // the text and can try again.
    EXPECT_EQ(v.inputs.new_task_input->text(), QStringLiteral("ne pas perdre"));
    EXPECT_EQ(stored_body(tasks_note.id), "- [ ] a");
    ASSERT_TRUE(v.message.toast);
}

TEST_F(TasksViewTest, QuickAddIntoTheOpenTasksNoteKeepsItsTyping)
{
    records::Note tasks_note = add_note("Tâches", "- [ ] a");
    Tesmora& v = open_tasks();
    v.open_note(tasks_note.id);
    settle();
    // "tapé" exists only in the editor at this point. A task appended to the stored body alone
    // would lose that line.
    body::as_body(v.inputs.body_editor).set_text("- [ ] a\ntapé");
    ASSERT_TRUE(v.editing.dirty);
    v.shown.view = lists::View::Tasks; // as after an autosave that has not run yet
    v.render();
    press_enter_in_quick_add(QStringLiteral("b"));
    EXPECT_EQ(stored_body(tasks_note.id), "- [ ] a\ntapé\n- [ ] b");
    // The editor must hold the same text as the store. If it still had the old one, its next save
    // would remove the task just added.
    EXPECT_EQ(v.editor_body(), "- [ ] a\ntapé\n- [ ] b");
    EXPECT_FALSE(v.editing.dirty);
}

TEST_F(TasksViewTest, ATickFromTheListFindsTheLineAgainInTheOpenNotesTyping)
{
    records::Note note = add_note("Liste", "- [ ] un\n- [ ] deux");
    Tesmora& v = open_tasks();
    v.open_note(note.id);
    settle();
    // Typing not yet saved moved every line down by one.
    body::as_body(v.inputs.body_editor).set_text("nouvelle ligne\n- [ ] un\n- [ ] deux");
    ASSERT_TRUE(v.editing.dirty);
    v.shown.view = lists::View::Tasks;
    v.render();
    click(row(note, 0).c_str()); // "un", line 0 of the listed body
    EXPECT_EQ(v.editor_body(), "nouvelle ligne\n- [x] un\n- [ ] deux");
    EXPECT_EQ(stored_body(note.id), "nouvelle ligne\n- [x] un\n- [ ] deux");
    EXPECT_FALSE(v.editing.dirty);
}

TEST_F(TasksViewTest, EnglishTexts)
{
    // Set before the window opens, since the language is taken from the environment then, and kept
    // in a variable so that it lasts until the end of the test.
    ScopedEnv lang("LANG", "en_US.UTF-8");
    add_note("Un", "nothing");
    open_tasks();
    EXPECT_EQ(empty_text(), QStringLiteral("Nothing to do. Nice!"));
    click("f-faites");
    EXPECT_EQ(empty_text(), QStringLiteral("No finished tasks yet"));
}

} // namespace
} // namespace tesmora::ui::app::testing
