#include "view_fixture.h"

#include "ui/kit/labels.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>

using namespace tesmora;
using namespace tesmora::ui::app;
using namespace tesmora::ui::lists;
using namespace tesmora::ui::app::testing;
using tesmora::ui::theme::PALETTE;

namespace {

class LookTest : public ViewTest
{
protected:
    // As the program starts: the window's theme applied first.
    void SetUp() override
    {
        ViewTest::SetUp();
        ui::theme::apply_theme(*qobject_cast<QApplication*>(QCoreApplication::instance()), false);
    }

    // The window as drawn; also written to $TESMORA_SHOTS/{name}.png when that variable is set, to
    // look at by eye.
    QImage shot(const char* name)
    {
        settle();
        QImage image = view_->grab().toImage();
        if (const char* dir = std::getenv("TESMORA_SHOTS")) image.save(QString("%1/%2.png").arg(dir, name));
        return image;
    }
    static QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
    static QRgb entry(int i) { return PALETTE[i].rgb() & 0xFFFFFF; }
    // `top` at `alpha` over `bottom`, per channel.
    static QRgb blend(QRgb top, double alpha, QRgb bottom)
    {
        auto mix = [&](int shift) {
            return qRound(((top >> shift) & 0xFF) * alpha + ((bottom >> shift) & 0xFF) * (1 - alpha))
                   << shift;
        };
        return static_cast<QRgb>(mix(16) | mix(8) | mix(0));
    }
    static bool near(QRgb a, QRgb b)
    {
        for (int shift : {16, 8, 0}) {
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        }
        return true;
    }
};

} // namespace

TEST_F(LookTest, WideLayoutSizesAndPalette)
{
    add_note("Note", "#idee", "travail");
    open_view(1320, 840);
    const QImage image = shot("wide");
    ASSERT_EQ(image.size(), QSize(1320, 840));

    EXPECT_EQ(element("rail")->width(), 230);
    EXPECT_EQ(element("barre-etat")->height(), 34);
    EXPECT_EQ(element("barre-etat")->y(), 840 - 34);
    // Content frame: 8 px from the top, right and bottom, none on the left.
    EXPECT_EQ(element("contenu")->geometry(), QRect(0, 8, 1320 - 230 - 8, 840 - 34 - 16));

    EXPECT_EQ(rgb(image, 5, 400), entry(1));                            // rail
    EXPECT_EQ(rgb(image, 1316, 400), entry(0));                         // window around the frame
    EXPECT_EQ(rgb(image, 231, 9), entry(0));                            // outside the frame's rounded corner
    EXPECT_EQ(rgb(image, 700, 840 - 34), entry(8));                     // status bar's top border
    EXPECT_EQ(rgb(image, 700, 840 - 20), entry(1));                     // status bar
    EXPECT_EQ(rgb(image, 12, element("nav-temps")->y() + 4), entry(6)); // the selected entry
}

TEST_F(LookTest, NarrowLayoutWithTheDrawer)
{
    add_note("Note", "#idee", "travail");
    open_view(600, 800);
    QImage image = shot("narrow");
    EXPECT_EQ(element("entete")->geometry(), QRect(0, 0, 600, 52));
    EXPECT_EQ(rgb(image, 300, 20), entry(1)); // header bar
    EXPECT_EQ(rgb(image, 300, 51), entry(8)); // its bottom border
    EXPECT_EQ(element("menu")->size(), QSize(40, 40));

    const QRgb content_before = rgb(image, 538, 706);
    click("menu");
    image = shot("narrow-drawer");
    // The backdrop darkens what lies beside the drawer (here the glass button).
    EXPECT_TRUE(near(rgb(image, 538, 706), blend(0x000000, 0.3, content_before)))
        << std::hex << rgb(image, 538, 706) << " vs " << content_before;
    QWidget* drawer = element("tiroir");
    ASSERT_TRUE(drawer->isVisible());
    EXPECT_EQ(drawer->geometry(), QRect(0, 0, 231, 800 - 52 - 34)); // the rail and a 1 px border
    // The frosted base under the veil, away from the rail's rows.
    const QRgb frosted = blend(entry(1), 0.78, entry(2));
    EXPECT_TRUE(near(rgb(image, 115, 52 + drawer->height() - 100), frosted))
        << std::hex << rgb(image, 115, 52 + drawer->height() - 100) << " vs " << frosted;
    EXPECT_EQ(rgb(image, 230, 400), entry(8)); // its right border
}

TEST_F(LookTest, DrawerOverTheNotesListShowsItsRowsAsBlurredShapes)
{
    add_note("Première", "du texte");
    add_note("Seconde", "encore du texte");
    Tesmora& view = open_view(600, 800);
    if (!view.screen(Panel::NoteList)) GTEST_SKIP() << "no notes list in this build";
    view.on_show_all_notes();
    settle();
    ASSERT_FALSE(view.list_views.row_bounds_cell->empty());
    const RowBounds row = view.list_views.row_bounds_cell->front();
    click("menu");
    const QImage image = shot("narrow-drawer-notes");
    // The first bar of the row's ghost lies 12 px in and 10 px down, 14 px high; outside any ghost
    // the base is plain.
    const QRgb frosted = blend(entry(1), 0.78, entry(2));
    const QRgb ghost = rgb(image, int(row.bounds.x()) + 40, int(row.bounds.y()) + 17);
    EXPECT_GT(qRed(ghost), qRed(frosted) + 3) << std::hex << ghost << " vs " << frosted;
    EXPECT_TRUE(near(rgb(image, 115, 52 + element("tiroir")->height() - 60), frosted));
}

TEST_F(LookTest, ScrollAreasPaintNothingOverTheBlackContentFrame)
{
    records::Note note = add_note("Liste", "- [x] fait\n- [ ] à faire");
    Tesmora& view = open_view(1320, 840);
    // The tasks view under "Faites": one short group, then the empty room of its list.
    view.on_show_tasks();
    view.on_tasks_filter_done();
    QImage image = shot("tasks-done");
    QWidget* frame = element("contenu");
    const QPoint low = frame->mapTo(view_.get(), QPoint(frame->width() / 2, frame->height() - 60));
    EXPECT_EQ(rgb(image, low.x(), low.y()), entry(3)) << std::hex << rgb(image, low.x(), low.y());

    // The note's own task list under the editor shows the pane's colour, not a panel of its own.
    view.open_note(note.id);
    image = shot("note-tasks");
    QWidget* list = element("taches-note");
    ASSERT_TRUE(list && list->isVisible());
    const QPoint inside = list->mapTo(view_.get(), QPoint(list->width() - 20, list->height() - 3));
    QWidget* pane = element("editeur");
    const QPoint beside = pane->mapTo(view_.get(), QPoint(pane->width() - 20, pane->height() - 3));
    EXPECT_EQ(rgb(image, inside.x(), inside.y()), rgb(image, beside.x(), beside.y()));
    EXPECT_NE(rgb(image, inside.x(), inside.y()), entry(1));
}

TEST_F(LookTest, ScrollBarsLieOverTheContentAndShowOnlyWhenThereIsMoreToSee)
{
    // Enough hashtags that the rail's middle part scrolls.
    for (int i = 0; i < 40; ++i)
        add_note("Note " + std::to_string(i), "#etiquette" + std::to_string(i));
    open_view(1320, 840);
    auto* lists = element<QAbstractScrollArea>("rail-listes");
    ASSERT_NE(lists, nullptr);
    EXPECT_FALSE(lists->verticalScrollBar()->isVisible());
    auto* bar = lists->findChild<ui::kit::OverlayScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), 10);
    // The rows keep the rail's whole width: a hashtag's count ends where the top entries' counts do.
    auto right_of_count = [&](const char* id) {
        QWidget* row = element(id);
        QLabel* count = nullptr;
        for (auto* label : row->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) count = label;
        }
        return count ? count->mapTo(view_.get(), QPoint(count->width(), 0)).x() : -1;
    };
    EXPECT_EQ(right_of_count("tag-0"), right_of_count("nav-notes"));
    EXPECT_EQ(element("tag-0")->width(), element("nav-notes")->width());
    // The thumb is drawn in the palette's colours over the rows.
    const QImage image = shot("rail-scrolling");
    const QRect thumb = bar->thumb().translated(bar->mapTo(view_.get(), QPoint(0, 0)));
    EXPECT_EQ(rgb(image, thumb.center().x(), thumb.center().y()), entry(6));

    // On a screen of the content frame the thumb keeps clear of the frame's rounded corners, at
    // either end of its track.
    view_->on_show_settings();
    settle();
    auto* settings = element<QAbstractScrollArea>("reglages");
    ASSERT_NE(settings, nullptr);
    auto* settings_bar = settings->findChild<ui::kit::OverlayScrollBar*>();
    ASSERT_TRUE(settings_bar && settings_bar->isVisible());
    QWidget* frame = element("contenu");
    for (const bool at_end : {false, true}) {
        SCOPED_TRACE(at_end);
        settings->verticalScrollBar()->setValue(at_end ? settings->verticalScrollBar()->maximum() : 0);
        settle();
        const QRect in_frame = settings_bar->thumb().translated(settings_bar->mapTo(frame, QPoint(0, 0)));
        EXPECT_GE(in_frame.top(), 12);
        EXPECT_LE(in_frame.bottom(), frame->height() - 1 - 12);
    }

    // Where everything fits there is no bar at all.
    view_->on_show_settings();
    settle();
    view_->resize(1320, 4000);
    settle();
    EXPECT_FALSE(settings->verticalScrollBar()->isVisible());
    EXPECT_FALSE(settings_bar->isVisible());
}

TEST_F(LookTest, TheDownKeyWithNoInputFocusedLeavesTheRailWhereItIs)
{
    for (int i = 0; i < 40; ++i)
        add_note("Note " + std::to_string(i), "#etiquette" + std::to_string(i));
    open_view(1320, 840);
    auto* lists = element<QAbstractScrollArea>("rail-listes");
    ASSERT_NE(lists, nullptr);
    ASSERT_GT(lists->verticalScrollBar()->maximum(), 0);
    // A click on a rail entry gives the keyboard focus to nothing in the rail.
    click("tag-3");
    EXPECT_EQ(lists->focusPolicy(), Qt::NoFocus);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(!focused || !element("rail")->isAncestorOf(focused));
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(focused ? focused : view_.get(), Qt::Key_Down);
    settle();
    EXPECT_EQ(lists->verticalScrollBar()->value(), 0);
}

TEST_F(LookTest, EmojiOfTheTextsAreDrawnInColour)
{
    // The due badges' calendar and the settings' sparkles: a colour emoji font draws them, where a
    // missing glyph would leave the grey outline of a box.
    for (const char* text : {"📅", "✨"}) {
        QLabel label(QString::fromUtf8(text));
        ui::kit::set_font_px(&label, 24);
        ui::kit::set_text_color(&label, PALETTE.muted_text());
        label.adjustSize();
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        label.render(&image);
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.hsvSaturation() > 100 && pixel.value() > 80) ++coloured;
            }
        }
        EXPECT_GT(coloured, 20) << text;
    }
}
