// The search field over a list long enough to be filtered in parts (its first rows at once, the
// rest in later turns of the event loop): once done, the rows are those the plain rule finds over
// every live note, in list order, for every kind of query, typed at once or a character at a time.
#include "notes_fixture.h"

#include "ui/notes/note_filter.h"

#include <fmt/format.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>

#include <set>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

namespace {

class SearchField : public NotesTest
{
protected:
    // Many notes that "r" and "réunion" find, a few that rarer texts find, written in capitals and
    // small letters, in titles and in bodies, some of them in the trash.
    void seed()
    {
        for (int i = 0; i < 260; ++i) {
            std::string title = fmt::format("Note {}", i), body = "texte ordinaire";
            if (i % 2 == 0) body = fmt::format("ordre du jour de la réunion {}", i);
            if (i % 3 == 0) title = fmt::format("RÉUNION d'équipe {}", i);
            if (i % 50 == 7) body += "\nle zanzibarite brille";
            if (i % 40 == 9) title = "ZANZIBARITE";
            if (i % 70 == 11) body += "\nİstanbul et le signe \u212a";
            if (i % 90 == 13) body += "\nΣΟΦΟΣ σοφός";
            records::Note note = records::Note::create(title, body, i % 4 ? "a/b" : "");
            note.modified = 1'700'000'000'000 + (i % 37) * 1000; // ties, ordered by row
            note.pinned = i % 61 == 5;
            note.deleted = i % 17 == 3;
            ASSERT_TRUE(other().put_note(note));
        }
    }

    app::Tesmora& open_seeded()
    {
        seed();
        app::Tesmora& view = open_view();
        view.on_show_all_notes();
        settle();
        return view;
    }

    // The rows shown once the search is done.
    std::vector<std::string> rows_when_done()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !column().filtering(); }, 20000));
        settle();
        return visible_ids();
    }

    // What the plain rule finds, reading every live note the window lists from the store.
    std::vector<std::string> plain(const std::string& typed)
    {
        std::vector<std::string> out;
        const std::string query = notes::search_query(typed);
        for (const records::ListedNote& listed : view_->lists().notes()) {
            const records::Note note = view_->lists().stored_note(listed.id).value();
            if (notes::text_matches_query(query, note.title, note.body)) out.push_back(note.id);
        }
        return out;
    }
};

TEST_F(SearchField, FindsWhatThePlainRuleFinds)
{
    app::Tesmora& view = open_seeded();
    // The window holds the live notes only: the trashed ones are never found.
    ASSERT_EQ(view.lists().notes().size(), other().live_notes().value().size());
    for (const records::ListedNote& listed : view.lists().notes())
        ASSERT_FALSE(view.lists().stored_note(listed.id).value().deleted);

    const std::vector<std::string> queries = {
        "r",
        "R",
        "ré",
        "RÉ",
        "réunion",
        "Réunion d'équipe",
        "ordre du jour",
        "zanzibarite",
        "ZanziBar",
        "z",
        "zé",
        "istanbul",
        "i̇stanbul",
        "k",
        "σοφος",
        "σοφός",
        "σοφοσ",
        "note 1",
        "  note 2 ",
        "rien du tout",
        "#",
        "e",
        "ordinaire",
        "jour de ",
        "réunion 100",
        "é",
    };
    for (const std::string& query : queries) {
        SCOPED_TRACE(query);
        // At once, after an empty field.
        view.inputs.search_input->clear();
        settle();
        view.inputs.search_input->setText(QString::fromStdString(query));
        view.render();
        EXPECT_EQ(rows_when_done(), plain(query));
        // A character at a time, without letting the event loop finish the last part between two.
        view.inputs.search_input->clear();
        settle();
        const QString typed = QString::fromStdString(query);
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            view.inputs.search_input->setText(typed.left(n));
            view.render();
        }
        EXPECT_EQ(rows_when_done(), plain(query));
    }
}

TEST_F(SearchField, ShowsTheFirstRowsAtOnceAndTheWholeListAfter)
{
    app::Tesmora& view = open_seeded();
    view.inputs.search_input->setText(QStringLiteral("r"));
    view.render();
    // Before the event loop runs again: the head of the list, as the whole list begins.
    const std::vector<std::string> head = visible_ids();
    const std::vector<std::string> whole = plain("r");
    ASSERT_FALSE(head.empty());
    ASSERT_LE(head.size(), whole.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), whole.begin()));
    EXPECT_EQ(rows_when_done(), whole);
}

TEST_F(SearchField, AWriteWhileTheRestIsLookedForStartsItAgain)
{
    app::Tesmora& view = open_seeded();
    view.inputs.search_input->setText(QStringLiteral("e"));
    view.render();
    ASSERT_TRUE(column().filtering());
    // Another process writes; the tick reads it before the search went on.
    const records::Note written = add_note("Écrit ailleurs", "e");
    view.poll_tick();
    const std::vector<std::string> rows = rows_when_done();
    EXPECT_EQ(rows, plain("e"));
    EXPECT_NE(std::find(rows.begin(), rows.end(), written.id), rows.end());
}

TEST_F(SearchField, AReloadFiltersInOnePieceAndTheListKeepsItsPlace)
{
    app::Tesmora& view = open_seeded();
    view.inputs.search_input->setText(QStringLiteral("e"));
    view.render();
    const std::vector<std::string> rows = rows_when_done();
    QScrollBar* bar = column().list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // Another process writes a note that the query does not find: the same rows, in one piece.
    add_note("xyz", "");
    view.poll_tick();
    view.render();
    EXPECT_FALSE(column().filtering());
    EXPECT_EQ(visible_ids(), rows);
    EXPECT_EQ(bar->value(), scrolled);
}

// The lists keep no bodies and ask the store, which may already hold what another process wrote
// since they read: while the search goes on, notes gain and lose the text behind the lists' back.
// Once the tick reads those writes, the rows are the plain rule's over the notes as stored.
TEST_F(SearchField, WritesTheListsHaveNotReadYetAreFoundOnceTheyAre)
{
    app::Tesmora& view = open_seeded();
    view.inputs.search_input->setText(QStringLiteral("zanzibarite"));
    view.render();
    const std::vector<std::string> before = rows_when_done();
    ASSERT_FALSE(before.empty());
    view.inputs.search_input->setText(QStringLiteral("réunion"));
    view.render();
    ASSERT_TRUE(column().filtering());
    // One note found loses the text, one that was not gains it, one is trashed, and one is new.
    const std::vector<std::string> found = plain("réunion");
    ASSERT_GE(found.size(), 3u);
    records::Note losing = other().get_note(found[found.size() / 2]).value().value();
    losing.title = "plus rien";
    losing.body = "rien";
    losing.modified += 1;
    ASSERT_TRUE(other().put_note(losing));
    records::Note gaining;
    for (const records::ListedNote& listed : view.lists().notes()) {
        if (std::find(found.begin(), found.end(), listed.id) == found.end()) {
            gaining = other().get_note(listed.id).value().value();
            break;
        }
    }
    ASSERT_FALSE(gaining.id.empty());
    gaining.body += "\nune réunion de plus";
    gaining.modified += 1;
    ASSERT_TRUE(other().put_note(gaining));
    ASSERT_TRUE(other().trash_note(found.back()));
    const records::Note written = add_note("Réunion écrite ailleurs", "");
    rows_when_done();
    view.poll_tick();
    const std::vector<std::string> rows = rows_when_done();
    EXPECT_EQ(rows, plain("réunion"));
    EXPECT_NE(std::find(rows.begin(), rows.end(), written.id), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), gaining.id), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), losing.id), rows.end());
    EXPECT_EQ(std::find(rows.begin(), rows.end(), found.back()), rows.end());
}

// A whole page pasted into a search field: the field keeps its first characters, taken at once,
// and the list is filtered by them.
TEST_F(SearchField, APastedPageKeepsTheFieldsLengthAndFiltersByWhatItHolds)
{
    QString page;
    for (int line = 1; page.size() < 100'000; ++line)
        page += QStringLiteral("ligne %1 du compte rendu, ").arg(line);
    page.truncate(100'000);
    const QString held = page.left(app::longest_search_text);
    const records::Note whole = add_note("La page", page.toStdString());
    const records::Note start = add_note("Son début", held.toStdString() + " et la suite");
    add_note("Moins", page.left(app::longest_search_text / 2).toStdString());
    app::Tesmora& view = open_view();
    view.on_show_all_notes();
    settle();
    QGuiApplication::clipboard()->setText(page);

    QLineEdit* search = view.inputs.search_input;
    search->setFocus();
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(search->text().size(), held.size());
    EXPECT_TRUE(page.startsWith(search->text()));
    view.render();
    const std::vector<std::string> rows = rows_when_done();
    EXPECT_EQ(rows, plain(held.toStdString()));
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()), (std::set<std::string>{whole.id, start.id}));

    view.on_show_photos();
    settle();
    QLineEdit* photos = view.inputs.photo_search_input;
    photos->setFocus();
    QTest::keyClick(photos, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(photos->text().size(), held.size());
    EXPECT_TRUE(page.startsWith(photos->text()));
}

} // namespace
