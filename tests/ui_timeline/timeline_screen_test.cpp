#include "../ui/accessible_tree.h"
#include "../ui/view_fixture.h"
#include "../ui_notes/language_guard.h"
#include "image/picture.h"
#include "pictures.h"

#include "ui/kit/scrolling.h"
#include "ui/lists/counts.h"
#include "ui/theme/language.h"
#include "ui/theme/theme.h"
#include "ui/timeline/timeline_delegate.h"
#include "ui/timeline/timeline_list_view.h"
#include "ui/timeline/timeline_model.h"
#include "ui/timeline/timeline_rows.h"
#include "ui/timeline/timeline_screen.h"

#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <map>

namespace tesmora::ui::app::testing {
namespace {

tesmora::ui::timeline::TimelineScreen& timeline_screen(Tesmora& v)
{
    return *static_cast<tesmora::ui::timeline::TimelineScreen*>(v.screen(tesmora::ui::app::Panel::Timeline));
}

using timeline::TimelineListView;
using timeline::TimelineModel;

constexpr int64_t DAY_MS = 24LL * 3600 * 1000;

class TimelineTest : public ViewTest
{
protected:
    // A note written as if last changed `days_ago` days ago (at the same hour as now).
    records::Note add_dated(const std::string& title, int64_t days_ago, const std::string& body = "texte")
    {
        records::Note note = records::Note::create(title, body, "");
        note.modified = records::now_millis() - days_ago * DAY_MS;
        note.created = note.modified;
        EXPECT_TRUE(other().put_note(note));
        return note;
    }

    Tesmora& show_timeline(int width = 1320, int height = 840)
    {
        Tesmora& v = open_view(width, height);
        v.on_show_timeline();
        settle();
        return v;
    }

    // `count` notes a few hours apart, "note 0" the newest, written together.
    std::vector<records::Note> add_many(int count)
    {
        std::vector<records::Note> notes;
        const int64_t now = records::now_millis();
        for (int i = 0; i < count; ++i) {
            records::Note note = records::Note::create("note " + std::to_string(i), "une\ndeux #projet", "");
            note.modified = now - int64_t(i) * 5 * 3600 * 1000;
            note.created = note.modified;
            notes.push_back(std::move(note));
        }
        EXPECT_TRUE(other().put_new_notes(notes));
        return notes;
    }

    // Every live note to the trash, together, and the trash emptied: the next window reads a small
    // store whole, as it opens.
    void trash_all()
    {
        const auto live = other().live_notes();
        ASSERT_TRUE(live);
        ASSERT_TRUE(other().write_transaction([&]() -> Result<void> {
            for (const records::Note& note : *live) {
                if (auto trashed = other().trash_note(note.id); !trashed) return trashed;
            }
            return {};
        }));
        ASSERT_TRUE(other().empty_trash());
    }

    TimelineListView* list() { return element<TimelineListView>("fil"); }

    // The row of the painted element with this id ("carte-3").
    QModelIndex row_of(const char* id)
    {
        QAbstractItemModel* model = list()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex index = model->index(r, 0);
            if (index.data(TimelineModel::ElementIdRole).toString() == QString::fromUtf8(id)) return index;
        }
        return {};
    }

    void click_card(const char* id)
    {
        const QModelIndex index = row_of(id);
        ASSERT_TRUE(index.isValid()) << id;
        list()->scrollTo(index);
        settle();
        const QRect card = list()->card_delegate()->card_rect(list()->visualRect(index), index);
        ASSERT_FALSE(card.isEmpty()) << id;
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, card.center());
        settle();
    }
};

TEST_F(TimelineTest, ACardOpensItsNoteAndClearsTheListFilter)
{
    add_note("Première", "un #projet");
    const records::Note second = add_note("Deuxième", "deux");
    Tesmora& v = show_timeline();
    v.shown.list_filter = lists::ListFilter{lists::ListFilter::Hashtag{"projet"}};
    ASSERT_TRUE(list()->isVisible());

    // Newest first: the month heading, then "Deuxième" (row 1), then "Première".
    ASSERT_EQ(row_of("carte-1").data(TimelineModel::NoteIdRole).toString().toStdString(), second.id);
    click_card("carte-1");
    EXPECT_EQ(v.shown.view, lists::View::Notes);
    ASSERT_TRUE(v.editing.open_note_id);
    EXPECT_EQ(*v.editing.open_note_id, second.id);
    EXPECT_TRUE(v.shown.list_filter.is_none());
}

TEST_F(TimelineTest, ACardOpensItsNoteWhileTheRowsBelowAreStillBeingLaidOut)
{
    add_many(3000);
    // A store holding notes opens on the timeline, its rows laid out a batch at a time.
    Tesmora& v = open_view();
    ASSERT_EQ(v.shown.view, lists::View::Timeline);
    const QModelIndex index = row_of("carte-1");
    ASSERT_TRUE(index.isValid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return list()->visualRect(index).isValid(); }, 10000));
    const QModelIndex last = list()->model()->index(list()->model()->rowCount() - 1, 0);
    ASSERT_FALSE(list()->visualRect(last).isValid()) << "the layout is to be under way";

    const QRect card = list()->card_delegate()->card_rect(list()->visualRect(index), index);
    EXPECT_EQ(list()->indexAt(card.center()), index);
    // Below the last row laid out so far there is no row yet.
    int laid_out = 0;
    while (list()->visualRect(list()->model()->index(laid_out, 0)).isValid())
        ++laid_out;
    const QRect last_laid_out = list()->visualRect(list()->model()->index(laid_out - 1, 0));
    EXPECT_FALSE(list()->indexAt(QPoint(card.center().x(), last_laid_out.bottom() + 50)).isValid());
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, card.center());
    EXPECT_EQ(v.shown.view, lists::View::Notes);
    ASSERT_TRUE(v.editing.open_note_id);
    EXPECT_EQ(*v.editing.open_note_id, index.data(TimelineModel::NoteIdRole).toString().toStdString());
}

TEST_F(TimelineTest, MonthChipsJumpToTheirMonth)
{
    // Twelve months of notes, six a month: many screens, more rows than the list lays out in its
    // first batch.
    for (int m = 0; m < 12; ++m) {
        for (int n = 0; n < 6; ++n)
            add_dated("note " + std::to_string(m) + "-" + std::to_string(n), m * 31 + n);
    }
    Tesmora& v = show_timeline();
    const auto& rows = *timeline_screen(v).rows();
    std::size_t last_month = 0;
    std::size_t months = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (std::holds_alternative<lists::TimelineRow::Month>(rows[k].value)) {
            last_month = k;
            ++months;
        }
    }
    ASSERT_GE(months, 12u);
    const std::string chip = "mois-" + std::to_string(last_month);
    click(chip.c_str());
    const QModelIndex target = list()->model()->index(int(last_month), 0);
    EXPECT_GT(list()->verticalScrollBar()->value(), 0);
    const int top = list()->visualRect(target).top();
    // At the top, unless the list cannot scroll that far (the last month near the end).
    EXPECT_TRUE(top == 0 || list()->verticalScrollBar()->value() == list()->verticalScrollBar()->maximum())
        << top;
    EXPECT_EQ(timeline_screen(v).list_state().scroll_top, list()->verticalScrollBar()->value());

    click("mois-0");
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0);
}

TEST_F(TimelineTest, RowsAreKeptUntilANoteChangesThenBuiltAgain)
{
    for (int i = 0; i < 30; ++i)
        add_dated("note " + std::to_string(i), i);
    Tesmora& v = show_timeline();
    const auto rows = timeline_screen(v).rows();
    list()->verticalScrollBar()->setValue(300);
    v.render();
    settle();
    EXPECT_EQ(timeline_screen(v).rows().get(), rows.get()) << "nothing changed: the same rows";
    EXPECT_EQ(list()->verticalScrollBar()->value(), 300);

    // Another process edits a note: the tick reloads, the timeline builds new rows from the top.
    records::Note note = v.lists().stored_note(v.lists().notes().back().id).value();
    note.body = "changé";
    ASSERT_TRUE(other().save_note(note));
    v.reload();
    v.render();
    settle();
    EXPECT_NE(timeline_screen(v).rows().get(), rows.get());
    EXPECT_EQ(timeline_screen(v).list_state().item_count, timeline_screen(v).rows()->size());
    EXPECT_EQ(list()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(row_of("carte-1").data(TimelineModel::NoteIdRole).toString().toStdString(), note.id);
}

TEST_F(TimelineTest, ATimelineHiddenAndShownAgainStandsWhereItWasOrShowsWhatChangedMeanwhile)
{
    struct Case
    {
        const char* name;
        int notes;           // 3000: the list is hidden long before its batched layout is done
        bool edit_meanwhile; // another process edits the oldest note while the notes screen shows
    };
    for (const Case& c :
         {Case{"few rows, nothing changed", 20, false}, Case{"few rows, an edit", 20, true},
          Case{"many rows, nothing changed", 3000, false}, Case{"many rows, an edit", 3000, true}}) {
        SCOPED_TRACE(c.name);
        add_many(c.notes);
        // A store holding notes opens on the timeline.
        Tesmora& v = open_view();
        ASSERT_EQ(v.shown.view, lists::View::Timeline);
        ASSERT_TRUE(list()->isVisible());
        const auto rows = timeline_screen(v).rows();
        const int row_count = int(rows->size());
        ASSERT_EQ(list()->model()->rowCount(), row_count);
        // Down the list, a few screens when there are many rows (while a batched layout is under way
        // the scroll bar reaches no further than the first batch).
        const int down_to = c.notes > 1000 ? 40 : 5;
        const QModelIndex below = list()->model()->index(std::min(down_to + 50, row_count - 1), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list()->visualRect(below).isValid(); }, 10000));
        const int scroll = list()->visualRect(list()->model()->index(down_to, 0)).top() +
                           list()->verticalScrollBar()->value() + 7;
        list()->verticalScrollBar()->setValue(scroll);
        ASSERT_EQ(list()->verticalScrollBar()->value(), scroll);
        list()->setCurrentIndex(list()->model()->index(down_to + 1, 0));
        const QModelIndex last = list()->model()->index(row_count - 1, 0);
        const bool laid_out = list()->visualRect(last).isValid();
        if (c.notes > 1000) {
            ASSERT_FALSE(laid_out) << "the layout is to be under way when the screen goes";
        }

        click("nav-notes");
        ASSERT_FALSE(list()->isVisible());
        // Hidden, the list lays out no more rows: it holds none until shown again.
        if (!laid_out) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 0; }, 10000));
            settle();
            EXPECT_EQ(list()->model()->rowCount(), 0);
        }
        records::Note edited;
        if (c.edit_meanwhile) {
            edited = v.lists().stored_note(v.lists().notes().back().id).value();
            edited.body = "changé pendant que la ligne du temps était cachée";
            ASSERT_TRUE(other().save_note(edited));
            v.poll_tick();
            settle();
        }

        click("nav-temps");
        ASSERT_TRUE(list()->isVisible());
        ASSERT_EQ(list()->model()->rowCount(), int(timeline_screen(v).rows()->size()));
        if (c.edit_meanwhile) {
            // The rows of the notes as they are now, the edited note first, the list from its top.
            EXPECT_NE(timeline_screen(v).rows().get(), rows.get());
            EXPECT_EQ(row_of("carte-1").data(TimelineModel::NoteIdRole).toString().toStdString(), edited.id);
            EXPECT_EQ(list()->verticalScrollBar()->value(), 0);
        } else {
            EXPECT_EQ(timeline_screen(v).rows().get(), rows.get());
            EXPECT_EQ(list()->verticalScrollBar()->value(), scroll);
            EXPECT_EQ(timeline_screen(v).list_state().scroll_top, scroll);
            EXPECT_EQ(list()->currentIndex().row(), down_to + 1);
        }
        // The rows in view are laid out at once, each at its measured height; the rest follow. (While
        // a batched layout is under way QListView::indexAt finds no row: the rows are walked.)
        QModelIndex top;
        for (int r = 0; r < list()->model()->rowCount() && !top.isValid(); ++r) {
            const QModelIndex index = list()->model()->index(r, 0);
            if (list()->visualRect(index).contains(QPoint(0, 0))) top = index;
        }
        ASSERT_TRUE(top.isValid());
        if (!c.edit_meanwhile) {
            EXPECT_EQ(top.row(), down_to);
        }
        QStyleOptionViewItem option;
        option.widget = list();
        option.rect = list()->visualRect(top);
        EXPECT_EQ(option.rect.height(), list()->card_delegate()->sizeHint(option, top).height());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return list()
                    ->visualRect(list()->model()->index(list()->model()->rowCount() - 1, 0))
                    .isValid();
            },
            20000));
        close_view();
        trash_all();
    }
}

TEST_F(TimelineTest, ACardKeepsItsNoteWhenTheNoteMovesFarInTheListButNotInTheTimeline)
{
    // Pinned by another process that kept its time, the oldest of a hundred notes goes to the head
    // of the notes list: the timeline's order and its rows stay, and its card,
    // the last, still reads that note.
    std::vector<records::Note> notes = add_many(100);
    Tesmora& v = show_timeline();
    const auto rows = timeline_screen(v).rows();
    auto card_titles = [&] {
        std::map<std::string, std::string> titles;
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            const QModelIndex index = list()->model()->index(r, 0);
            const std::string id = index.data(TimelineModel::NoteIdRole).toString().toStdString();
            if (!id.empty()) titles[id] = index.data(Qt::AccessibleTextRole).toString().toStdString();
        }
        return titles;
    };
    std::map<std::string, std::string> expected;
    for (const records::Note& note : notes)
        expected[note.id] = note.title;
    ASSERT_EQ(card_titles(), expected);

    records::Note& oldest = notes.back();
    oldest.pinned = true;
    ASSERT_TRUE(other().put_note(oldest));
    v.poll_tick();
    settle();
    ASSERT_EQ(v.lists().notes().front().id, oldest.id);
    EXPECT_EQ(timeline_screen(v).rows().get(), rows.get());
    EXPECT_EQ(card_titles(), expected);
}

TEST_F(TimelineTest, AfterARebuildEveryRowIsMeasuredAgain)
{
    // Cards of different heights: the ones with a body preview three lines, the others none.
    const std::string tall = "une\ndeux\ntrois\n#projet #maison #idée";
    for (int i = 0; i < 8; ++i)
        add_dated("note " + std::to_string(i), i, i % 2 ? tall : "");
    Tesmora& v = show_timeline();
    auto rows_measured = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect port = list()->viewport()->rect();
        int checked = 0;
        for (int r = 0; r < list()->model()->rowCount(); ++r) {
            const QModelIndex index = list()->model()->index(r, 0);
            const QRect at = list()->visualRect(index);
            if (!at.intersects(port)) continue;
            QStyleOptionViewItem option;
            option.widget = list();
            option.rect = at;
            EXPECT_EQ(at.height(), list()->card_delegate()->sizeHint(option, index).height()) << "row " << r;
            // Rows follow each other without gaps: the line beside the cards runs on.
            if (r + 1 < list()->model()->rowCount()) {
                EXPECT_EQ(list()->visualRect(list()->model()->index(r + 1, 0)).top(), at.bottom() + 1) << r;
            }
            ++checked;
        }
        return checked;
    };
    EXPECT_GT(rows_measured("first shown"), 4);

    // Every note changes its height, elsewhere; back on the timeline the rows are new and the
    // list lays each out at its new height.
    for (const records::ListedNote& listed : std::vector<records::ListedNote>(v.lists().notes())) {
        records::Note changed = v.lists().stored_note(listed.id).value();
        changed.body = changed.body.empty() ? tall : "";
        ASSERT_TRUE(other().save_note(changed));
    }
    v.reload();
    v.on_show_all_notes();
    settle();
    v.on_show_timeline();
    settle();
    QTest::qWait(100);
    EXPECT_GT(rows_measured("after the rebuild"), 4);
}

TEST_F(TimelineTest, ALongDayLabelGoesOnToASecondLineInTheDayColumn)
{
    // A date at least a week back reads "mercredi 30 septembre": wider than the 120 px column.
    add_dated("ancienne", 30);
    Tesmora& v = show_timeline();
    const QModelIndex card = row_of("carte-1");
    ASSERT_TRUE(card.isValid());
    const auto* note_row = std::get_if<lists::TimelineRow::NoteRow>(&(*timeline_screen(v).rows())[1].value);
    ASSERT_TRUE(note_row && note_row->day);
    const QString label =
        QString::fromStdString(lists::relative_day_label(timeline::day_date(*note_row->day)));
    QFont font(theme::theme().font_family);
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    ASSERT_GT(metrics.horizontalAdvance(label), 120) << label.toStdString();

    // Muted text on the second line of the column, under the first.
    QImage image(list()->viewport()->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    list()->viewport()->render(&image);
    const QRect row = list()->visualRect(card);
    const int left = row.left() + list()->card_delegate()->side_padding();
    const int second_line = row.top() + 10 + metrics.height();
    int inked = 0;
    for (int y = second_line; y < second_line + metrics.height(); ++y) {
        for (int x = left; x < left + 120; ++x)
            inked += qGray(image.pixel(x, y)) > 60 ? 1 : 0;
    }
    EXPECT_GT(inked, 10);
}

TEST_F(TimelineTest, NarrowLayoutHasNoMonthColumnAndTighterRows)
{
    add_note("Une", "texte");
    Tesmora& wide = show_timeline();
    EXPECT_TRUE(element("mois")->isVisible());
    EXPECT_EQ(list()->card_delegate()->side_padding(), 36);
    (void)wide;
    close_view();

    show_timeline(600, 800);
    EXPECT_FALSE(element("mois")->isVisible());
    EXPECT_EQ(list()->card_delegate()->side_padding(), 14);
    ASSERT_TRUE(list()->isVisible());
}

TEST_F(TimelineTest, TheScrollBarLiesOverTheCardsRightEdgeAndNeverMovesTheRows)
{
    struct Case
    {
        int width;
        int height;
    };
    for (const Case& c : {Case{1320, 840}, Case{600, 800}}) {
        SCOPED_TRACE(c.width);
        // Where the cards are as long as the list there is nothing to scroll: the rows' places then.
        add_dated("première", 0);
        show_timeline(c.width, c.height);
        auto* bar = list()->findChild<kit::OverlayScrollBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->isVisible());
        const QRect short_card =
            list()->card_delegate()->card_rect(list()->visualRect(row_of("carte-1")), row_of("carte-1"));
        close_view();

        for (int i = 1; i < 30; ++i)
            add_dated("note " + std::to_string(i), i, "une\ndeux\ntrois");
        show_timeline(c.width, c.height);
        bar = list()->findChild<kit::OverlayScrollBar*>();
        ASSERT_TRUE(bar && bar->isVisible());
        EXPECT_FALSE(list()->verticalScrollBar()->isVisible());
        const QModelIndex index = row_of("carte-1");
        const QRect card = list()->card_delegate()->card_rect(list()->visualRect(index), index);
        EXPECT_EQ(card.left(), short_card.left());
        EXPECT_EQ(card.right(), short_card.right());
        // Its right edge is the cards' right edge, inside the list, clear of the month column.
        const QRect at = bar->geometry().translated(-list()->viewport()->pos());
        EXPECT_EQ(at.right(), card.right());
        EXPECT_GT(at.left(), card.left());
        EXPECT_TRUE(list()->viewport()->rect().contains(at));
        close_view();
        const auto live = other().live_notes();
        ASSERT_TRUE(live);
        for (const records::Note& note : *live)
            ASSERT_TRUE(other().trash_note(note.id));
    }
}

TEST_F(TimelineTest, NoNotesShowsOnlyTheEmptyText)
{
    Tesmora& v = show_timeline(); // the welcome note is the one note
    ASSERT_EQ(v.lists().notes().size(), 1u);
    ASSERT_TRUE(other().trash_note(v.lists().notes()[0].id));
    v.reload();
    v.on_show_timeline();
    settle();
    auto* empty = element<QLabel>("timeline-vide");
    ASSERT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("Rien encore. Écris ta première note!"));
    EXPECT_FALSE(list()->isVisible());
    EXPECT_FALSE(element("mois")->isVisible());

    theme::set_language("en");
    v.render();
    EXPECT_EQ(empty->text(), QStringLiteral("Nothing yet. Write your first note!"));
    theme::set_language("fr");
}

TEST_F(TimelineTest, MonthChipsFollowTheLanguage)
{
    add_dated("vieille", 0);
    Tesmora& v = show_timeline();
    auto chip_text = [&]() {
        auto* chip = element("mois-0");
        auto* label = chip ? chip->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    };
    const QString french = chip_text();
    theme::set_language("en");
    v.render();
    const QString english = chip_text();
    theme::set_language("fr");
    v.render();
    EXPECT_NE(french, english);
    EXPECT_EQ(english.size(), 3) << english.toStdString();
    EXPECT_EQ(chip_text(), french);
}

TEST_F(TimelineTest, TheListItsMonthHeadingsAndTheMonthColumnAreNamedForAReader)
{
    add_dated("récente", 0);
    add_dated("ancienne", 40);
    Tesmora& v = show_timeline();
    for (const char* lang : {"fr", "en"}) {
        SCOPED_TRACE(lang);
        tesmora::ui::testing::LanguageGuard language(lang);
        v.render();
        settle();
        const bool english = std::string_view(lang) == "en";
        QAccessibleInterface* read = tesmora::ui::testing::accessible(*list());
        EXPECT_EQ(read->role(), QAccessible::List);
        EXPECT_EQ(read->text(QAccessible::Name).toStdString(), english ? "Timeline" : "Ligne du temps");
        // Each row is read: a month's heading by its month, a card by its note.
        const auto& rows = *timeline_screen(v).rows();
        ASSERT_EQ(read->childCount(), int(rows.size()));
        QStringList months, cards;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const QString name = read->child(int(k))->text(QAccessible::Name);
            if (const auto* month = std::get_if<lists::TimelineRow::Month>(&rows[k].value)) {
                EXPECT_EQ(name.toStdString(), timeline::month_label(month->year, month->month)) << k;
                months << name;
            } else {
                cards << name;
            }
        }
        EXPECT_EQ(months.size(), 2);
        EXPECT_EQ(cards, QStringList({"récente", "ancienne"}));

        QWidget* chip = element("mois-0");
        ASSERT_NE(chip, nullptr);
        QAccessibleInterface* column = tesmora::ui::testing::accessible(*chip->parentWidget());
        for (int up = 0; column && column->text(QAccessible::Name).isEmpty() && up < 4; ++up)
            column = column->parent();
        ASSERT_NE(column, nullptr);
        EXPECT_EQ(column->text(QAccessible::Name).toStdString(), english ? "Months" : "Mois");
    }
}

TEST_F(TimelineTest, ThumbnailsAreReadOnlyForTheCardsOnScreen)
{
    for (int i = 0; i < 60; ++i) {
        const records::Note note = add_dated("photo " + std::to_string(i), i);
        ASSERT_TRUE(other().add_image(note.id, ui::testing::png_bytes(400, 300), image::picture_as_png));
    }
    Tesmora& v = show_timeline();
    list()->viewport()->repaint();
    const std::size_t read = v.pictures.image_cache.size();
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, 30u) << "only the cards in view have their thumbnails read";
    // Kept at thumbnail size, not as 400 x 300 pictures.
    EXPECT_LE(v.pictures.image_cache.bytes(), read * 84 * 64 * 4 * 2);
}

} // namespace
} // namespace tesmora::ui::app::testing
