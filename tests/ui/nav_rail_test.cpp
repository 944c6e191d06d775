/*
 * Opens a window over a store and checks its navigation rail through the rows it builds, found by
 * id: nav-… for the fixed entries, dossier-N and tag-N for folders and hashtags by position. Notes
 * written before open_view() are there when the window opens. A later write from another
 * connection reaches the rows once poll_tick() has reloaded the lists and settle() has let the
 * window catch up. Clicks go the other way: they change view.shown, and the rows must then light
 * up to match.
 */
#include "view_fixture.h"

#include "ui/shell/nav_rail.h"
#include "ui/theme/language.h"

#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QUuid>

#include <fmt/format.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::shell;
using namespace tesmora::ui::app::testing;

namespace {

class NavRailTest : public ViewTest
{
protected:
    // Gives null when no row has this id; tests use that to prove that a list of rows ends where
    // it should.
    NavItem* item(const char* id) { return element<NavItem>(id); }

    // Stores the record alone, with no picture data, which is enough for the counts. A failure is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    records::ImageInfo add_image_record(const std::string& note_id)
    {
        records::ImageInfo info;
        info.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        info.note_id = note_id;
        info.created = info.modified = records::now_millis();
        auto put = other().put_image(info);
        EXPECT_TRUE(put) << (put ? "" : put.error().message());
        return info;
    }

    // Call after open_view(). Looking at direct children alone keeps the headings and leaves out a
    // label nested deeper, such as inside a row.
    std::vector<QString> section_titles()
    {
        std::vector<QString> out;
        auto* lists = element<QScrollArea>("rail-listes");
        for (QLabel* label : lists->widget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
            out.push_back(label->text());
        }
        return out;
    }
};

} // namespace

TEST_F(NavRailTest, CountsComeFromTheLoadedLists)
{
    const records::Note kept = add_note("Courses", "- [ ] pain\n- [x] lait\n- [ ] oeufs");
    // This open task and the picture added below belong to a note that is then trashed, so a count
    // that forgot to leave out the trash would show 3 tasks and 2 photos instead of 2 and 1.
    const records::Note binned = add_note("Vieux", "- [ ] rien");
    add_image_record(kept.id);
    add_image_record(binned.id);
    ASSERT_TRUE(other().trash_note(binned.id));
    open_view();

    EXPECT_EQ(item("nav-notes")->count_text(), "1");
    EXPECT_EQ(item("nav-taches")->count_text(), "2"); // open task lines of live notes
    EXPECT_EQ(item("nav-photos")->count_text(), "1"); // the trashed note's picture does not count
    EXPECT_EQ(item("nav-corbeille")->count_text(), "1");
    // Entries with nothing to count show an empty text, not "0".
    EXPECT_EQ(item("nav-temps")->count_text(), "");
    EXPECT_EQ(item("nav-reglages")->count_text(), "");

    ASSERT_TRUE(other().restore_note(binned.id));
    view_->poll_tick(); // the write of another connection is seen by the tick
    settle();
    EXPECT_EQ(item("nav-corbeille")->count_text(), ""); // an empty trash shows no count
    EXPECT_EQ(item("nav-notes")->count_text(), "2");
    EXPECT_EQ(item("nav-photos")->count_text(), "2");
}

TEST_F(NavRailTest, FoldersFormAnIndentedTreeAndOnlyTheChosenOneIsLit)
{
    // One note three levels down gives three rows, as its ancestors get theirs even with no note
    // directly in them. With perso that makes four rows, 0 to 3.
    add_note("a", "", "travail/projets/2024");
    add_note("b", "", "perso");
    add_note("c", "");
    Tesmora& view = open_view();

    // Ancestors come first; notes without a folder make no row.
    EXPECT_EQ(item("dossier-0")->label(), "perso");
    EXPECT_EQ(item("dossier-1")->label(), "travail");
    EXPECT_EQ(item("dossier-2")->label(), "projets");
    EXPECT_EQ(item("dossier-3")->label(), "2024");
    EXPECT_EQ(item("dossier-4"), nullptr);
    EXPECT_EQ(item("dossier-3")->layout()->contentsMargins().left(), 38);
    // The count of a folder takes in its subfolders: travail holds no note itself, yet shows the
    // one in travail/projets/2024.
    EXPECT_EQ(item("dossier-1")->count_text(), "1");

    click("dossier-2");
    EXPECT_EQ(view.shown.view, View::Notes);
    ASSERT_TRUE(view.shown.list_filter.folder());
    // The row shows the last part of the path, but the filter carries the whole path, so equal
    // names under different parents stay apart.
    EXPECT_EQ(*view.shown.list_filter.folder(), "travail/projets");
    EXPECT_TRUE(item("dossier-2")->selected());
    EXPECT_FALSE(item("dossier-1")->selected());
    EXPECT_FALSE(item("nav-notes")->selected()); // a filter is active

    click("nav-notes");
    EXPECT_TRUE(view.shown.list_filter.is_none());
    EXPECT_TRUE(item("nav-notes")->selected());
    EXPECT_FALSE(item("dossier-2")->selected());
}

TEST_F(NavRailTest, AtMostSixtyHashtagsInCountOrder)
{
    std::string body;
    // Starting at 100 keeps the names at three digits, so their alphabetical order is also their
    // numeric order, t100 to t160.
    for (int i = 0; i < 61; ++i)
        body += "#t" + std::to_string(100 + i) + " ";
    add_note("all", body);
    add_note("popular", "#t160");
    Tesmora& view = open_view();
    // The lists keep all 61 hashtags; the limit of sixty belongs to the rail.
    ASSERT_EQ(view.lists().known_tags()->size(), 61u);
    EXPECT_EQ(item("tag-0")->label(), "t160"); // two notes
    EXPECT_EQ(item("tag-0")->count_text(), "2");
    EXPECT_EQ(item("tag-1")->label(), "t100");
    // Equal counts go by name. With t160 first for its two notes, row k shows t(99 + k), so row 59
    // shows t158.
    EXPECT_EQ(item("tag-59")->label(), "t158");
    EXPECT_EQ(item("tag-60"), nullptr); // t159, the 61st, has no row

    click("tag-1");
    ASSERT_TRUE(view.shown.list_filter.hashtag());
    EXPECT_EQ(*view.shown.list_filter.hashtag(), "t100");
    EXPECT_TRUE(item("tag-1")->selected());
}

TEST_F(NavRailTest, SectionHeadingsInCapitalsInBothLanguages)
{
    add_note("a", "#idee", "perso");
    open_view();
    EXPECT_EQ(section_titles(), (std::vector<QString>{"DOSSIERS", "HASHTAGS"}));
    EXPECT_EQ(item("nav-temps")->label(), "Ligne du temps");

    // The language changes while the window is open, so the headings and rows already on screen
    // must take the new words at the next render().
    ASSERT_TRUE(other().meta_set("lang", "en"));
    ui::theme::set_language("en");
    view_->render();
    settle();
    EXPECT_EQ(section_titles(), (std::vector<QString>{"FOLDERS", "HASHTAGS"}));
    EXPECT_EQ(item("nav-temps")->label(), "Timeline");
    EXPECT_EQ(item("nav-corbeille")->label(), "Trash");
}

TEST_F(NavRailTest, NoFoldersNoHashtagsLeavesTheMiddleEmpty)
{
    // With no folder and no hashtag the headings go too, not just the rows; the fixed entries
    // stay.
    add_note("plain", "nothing to file");
    open_view();
    EXPECT_TRUE(section_titles().empty());
    EXPECT_TRUE(item("nav-corbeille")->isVisible());
    EXPECT_TRUE(item("nav-reglages")->isVisible());
}

TEST_F(NavRailTest, EntriesSwitchScreensAndSaveThePendingEdit)
{
    const records::Note note = add_note("Note", "texte");
    Tesmora& view = open_view();
    view.open_note(note.id);
    view.inputs.body_editor->setPlainText("texte modifié");
    ASSERT_TRUE(view.editing.dirty);

    struct Step
    {
        const char* id;
        View view;
    };
    // Notes comes last because the window starts there with the note open: the first click has to
    // leave the editor for the pending edit to be saved.
    for (const Step& step : {Step{"nav-taches", View::Tasks}, Step{"nav-photos", View::Photos},
                             Step{"nav-corbeille", View::Trash}, Step{"nav-reglages", View::Settings},
                             Step{"nav-temps", View::Timeline}, Step{"nav-notes", View::Notes}}) {
        SCOPED_TRACE(step.id);
        click(step.id);
        EXPECT_EQ(view.shown.view, step.view);
        EXPECT_TRUE(item(step.id)->selected());
    }
    EXPECT_FALSE(view.editing.dirty);
    // Read through the other connection, so the text comes from the store and not from the
    // window's memory. The outer check is for a failed read, the inner one for a note that does
    // not exist.
    auto stored = other().get_note(note.id);
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->body, "texte modifié");
}

// Other connections' writes change the counts of the folders and hashtags and their order: the rows
// follow (ids by position, labels, counts, the filter a click sets), and a folder or hashtag that
// stays keeps its row's widget, with the pointer's hover and the keyboard's focus on it.
TEST_F(NavRailTest, FolderAndHashtagRowsFollowOutsideWrites)
{
    add_note("a", "#alpha #beta", "travail");
    const records::Note b = add_note("b", "#beta", "travail/projets");
    add_note("c", "#gamma", "perso");
    Tesmora& view = open_view();

    using Rows = std::vector<std::pair<QString, QString>>; // label, count
    // A write and the rows expected after it. An ASSERT that fails inside the write leaves the
    // lambda alone; the step's checks still run.
    struct Step
    {
        const char* what;
        std::function<void()> write;
        Rows folders, tags;
    };
    // The steps build on one another. Trashing b removes the projets row and brings beta down from
    // 2 to 1, so alpha passes it by name; note d brings beta back to 2 and puts archives first.
    // The opening step writes nothing and serves to record the first widgets.
    const std::vector<Step> steps = {
        {"as opened",
         [] {},
         {{"perso", "1"}, {"travail", "2"}, {"projets", "1"}},
         {{"beta", "2"}, {"alpha", "1"}, {"gamma", "1"}}},
        {"a note trashed elsewhere",
         [&] { ASSERT_TRUE(other().trash_note(b.id)); },
         {{"perso", "1"}, {"travail", "1"}},
         {{"alpha", "1"}, {"beta", "1"}, {"gamma", "1"}}},
        {"a note written elsewhere",
         [&] { add_note("d", "#delta #beta", "archives"); },
         {{"archives", "1"}, {"perso", "1"}, {"travail", "1"}},
         {{"beta", "2"}, {"alpha", "1"}, {"delta", "1"}, {"gamma", "1"}}},
    };
    // Keyed by kind and label, as in "tag/beta", because the ids move with position. A row that
    // has gone keeps its old pointer here, so a step that brought projets back would be held to a
    // widget that may no longer exist.
    std::map<QString, NavItem*> widgets;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        view.poll_tick();
        settle();
        for (const auto& [name, rows] : {std::pair{"dossier", &step.folders}, std::pair{"tag", &step.tags}}) {
            // Goes one past the expected rows on purpose: the extra id must find nothing, which
            // catches a row left over from a longer list.
            for (std::size_t i = 0; i <= rows->size(); ++i) {
                const std::string id = fmt::format("{}-{}", name, i);
                NavItem* row = item(id.c_str());
                if (i == rows->size()) {
                    EXPECT_EQ(row, nullptr) << id;
                    continue;
                }
                ASSERT_NE(row, nullptr) << id;
                EXPECT_TRUE(row->isVisible()) << id;
                EXPECT_EQ(row->label(), (*rows)[i].first) << id;
                EXPECT_EQ(row->count_text(), (*rows)[i].second) << id;
                const QString key = QString::fromUtf8(name) + "/" + row->label();
                if (auto kept = widgets.find(key); kept != widgets.end()) {
                    EXPECT_EQ(kept->second, row) << id;
                }
                widgets[key] = row;
            }
        }
    }

    // At opening this position was gamma. The click must filter on the hashtag now shown there,
    // not on the one the row was first made for; the same goes for dossier-0 below, once perso and
    // now archives.
    click("tag-2");
    ASSERT_TRUE(view.shown.list_filter.hashtag());
    EXPECT_EQ(*view.shown.list_filter.hashtag(), "delta");
    EXPECT_TRUE(item("tag-2")->selected());
    EXPECT_FALSE(item("tag-0")->selected());
    click("dossier-0");
    ASSERT_TRUE(view.shown.list_filter.folder());
    EXPECT_EQ(*view.shown.list_filter.folder(), "archives");
    EXPECT_TRUE(item("dossier-0")->selected());
    // The window holds one filter at a time, so choosing a folder puts out the hashtag.
    EXPECT_FALSE(item("tag-2")->selected());
    EXPECT_EQ(section_titles(), (std::vector<QString>{"DOSSIERS", "HASHTAGS"}));
}
