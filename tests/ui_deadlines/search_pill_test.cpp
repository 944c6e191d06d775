// The button under the deadlines that asks the model about the recent notes: its label may wrap
// in a narrow column, and the pill then grows with it, at the end of a list long enough to be made
// in batches as much as under a short one.
#include "ui_deadlines/deadlines_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

namespace tesmora::ui::app::testing {
namespace {

class SearchPill : public DeadlinesTest
{
protected:
    // Scrolls the tab down until the button is made (the rows come in batches), or gives up.
    QWidget* scroll_to_button()
    {
        auto* scroll = element("echeances")->findChild<QScrollArea*>();
        EXPECT_NE(scroll, nullptr);
        if (!scroll) return nullptr;
        (void)QTest::qWaitFor(
            [&] {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                view_->render();
                QCoreApplication::processEvents();
                QWidget* button = element("analyser-tout");
                return button && button->isVisible();
            },
            GENEROUS_MS);
        settle();
        return element("analyser-tout");
    }

    // The label and the pill around it each as tall as the wrapped text needs, and the pill whole
    // inside the list that holds it.
    static void expect_fits(QWidget* pill)
    {
        auto* label = pill->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->wordWrap());
        const int needed = label->heightForWidth(label->width());
        EXPECT_GE(label->height(), needed) << label->text().toStdString();
        EXPECT_GE(pill->height(), needed + 10);
        EXPECT_LE(label->geometry().bottom(), pill->rect().bottom());
        const QWidget* list = pill->parentWidget()->parentWidget();
        EXPECT_LE(pill->mapTo(list, QPoint(0, pill->height())).y(), list->height());
        // Where the list has room for the label on one line, it is not wrapped.
        const int one_line = label->fontMetrics().horizontalAdvance(label->text());
        if (one_line + 80 < list->width()) {
            EXPECT_EQ(label->height(), label->heightForWidth(QWIDGETSIZE_MAX));
        }
    }
};

TEST_F(SearchPill, TheWrappedLabelFitsThePillUnderShortAndLongLists)
{
    struct Case
    {
        const char* name;
        int tasks;
    };
    for (const Case c : {Case{"a short list", 3}, Case{"a list made in batches", 200}}) {
        for (const auto& [width, lang] : {std::pair{1320, "fr"}, std::pair{900, "fr"}, std::pair{1320, "en"},
                                          std::pair{760, "en"}, std::pair{640, "fr"}}) {
            SCOPED_TRACE(fmt::format("{}, {} px, {}", c.name, width, lang));
            ASSERT_TRUE(other().meta_set("lang", lang));
            std::string body;
            for (int i = 0; i < c.tasks; ++i)
                body += fmt::format("- [ ] tâche {} : appeler le notaire pour la signature de l'acte de "
                                    "vente de la maison {}\n",
                                    i, iso_in_days(i % 40));
            const store::Note note = add_note("Liste", body);
            ASSERT_TRUE(other().meta_set("claude_api_key", "sk-test"));
            Tesmora& v = open_view(width, 800);
            v.ai.messages_endpoint = api.endpoint();
            v.on_show_all_notes();
            v.on_due_tab();
            settle();
            QWidget* pill = scroll_to_button();
            ASSERT_TRUE(pill && pill->isVisible());
            expect_fits(pill);
            close_view();
            ASSERT_TRUE(other().purge_note(note.id));
        }
    }
}

} // namespace
} // namespace tesmora::ui::app::testing
