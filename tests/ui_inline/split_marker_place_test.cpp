// Where the split marker stands in the window: its scissors in the margin left of the text (24 px
// left of the text area where the column's margin has the room, at the box's edge in the narrow
// layout), never over the first letter of the line it marks, whether a blank line comes before
// that line or not.
#include "inline_fixture.h"

#include "ui/inline/split_marker_view.h"

#include <QScrollBar>
#include <QTextBlock>

using namespace tesmora;
using namespace tesmora::ui;

namespace {

class SplitMarkerPlace : public tesmora::ui::testing::InlineTest
{
protected:
    // The markers shown (the view has no Q_OBJECT, so findChildren cannot tell it from a widget).
    std::vector<const inline_blocks::SplitMarkerView*> markers()
    {
        std::vector<const inline_blocks::SplitMarkerView*> out;
        for (auto* w : view_->findChildren<QWidget*>())
            if (auto* m = dynamic_cast<inline_blocks::SplitMarkerView*>(w); m && m->isVisible())
                out.push_back(m);
        return out;
    }
};

TEST_F(SplitMarkerPlace, TheScissorsStandInTheMarginLeftOfTheText)
{
    struct Case
    {
        int width, height;
        int gutter; // how far left of the text area the marker starts
    };
    const std::string body_text = "# Préparatifs\nRéserver le train #voyage\nPrendre les billets\n"
                                  "# Comptes\nWagon 12 place 48 #courses\n- pain\n- lait";
    for (const Case c : {Case{1320, 840, 24}, Case{600, 800, 16}}) {
        SCOPED_TRACE(c.width);
        store::Note note = add_note("Voyage", body_text);
        app::Tesmora& v = open_view(c.width, c.height);
        v.open_note(note.id);
        v.editing.opened_at -= std::chrono::seconds(181);
        v.render();
        settle();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                v.render();
                QCoreApplication::processEvents();
                return !markers().empty();
            },
            tesmora::ui::testing::GENEROUS_MS));
        settle();
        const auto shown = markers();
        ASSERT_EQ(shown.size(), 1u);
        const inline_blocks::SplitMarkerView& marker = *shown.front();
        const QRect in_window(marker.mapTo(&v, QPoint(0, 0)), marker.size());

        // The first letter of the marked line, "# Comptes" (line 3), in the window.
        QTextCursor at_line(body().document()->findBlockByNumber(3));
        const QRect letter =
            body().cursorRect(at_line).translated(body().viewport()->mapTo(&v, QPoint(0, 0)));
        const int text_area_x = body().viewport()->mapTo(&v, QPoint(0, 0)).x();
        EXPECT_EQ(in_window.left(), text_area_x - c.gutter);
        // The text stays in line with the title: the room comes from the column's margin.
        auto* title = element<QLineEdit>("titre");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(text_area_x, title->mapTo(&v, QPoint(0, 0)).x());
        // The 14 px scissors end before the letter, and nothing clips them: the marker's parent
        // shows all of its left part.
        EXPECT_LT(in_window.left() + 14, letter.left());
        const QRect parent_shown(marker.parentWidget()->mapTo(&v, QPoint(0, 0)),
                                 marker.parentWidget()->size());
        EXPECT_TRUE(parent_shown.contains(QRect(in_window.topLeft(), QSize(14, in_window.height()))))
            << parent_shown.x() << " " << in_window.x();
        close_view();
    }
}

} // namespace
