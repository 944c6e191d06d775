// A language chosen while the window is open reaches every text: the inputs' placeholders and what
// each screen shows read the same as in a window opened in that language.
#include "ui_notes/notes_fixture.h"

#include "ui_notes/language_guard.h"

#include <QLabel>

#include <fmt/format.h>

#include <functional>
#include <map>

namespace tesmora::ui::testing {
using app::Tesmora;

namespace {

using Texts = std::map<std::string, std::string>;

class LiveLanguage : public NotesTest
{
protected:
    // Every text input of the view by element id, with its placeholder.
    Texts placeholders()
    {
        Texts out;
        for (auto* input : view_->findChildren<QLineEdit*>())
            if (!input->objectName().isEmpty())
                out[input->objectName().toStdString()] = input->placeholderText().toStdString();
        out["corps"] = view_->inputs.body_editor->placeholderText().toStdString();
        return out;
    }

    // The labels shown on a screen, in widget order, numbered so that a changed one is named.
    Texts shown_labels()
    {
        Texts out;
        std::size_t n = 0;
        for (auto* label : view_->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            out[fmt::format("{:03} {}", n++, label->objectName().toStdString())] =
                label->text().toStdString();
        }
        return out;
    }
};

struct ScreenCase
{
    const char* name;
    std::function<void(Tesmora&)> show;
};

TEST_F(LiveLanguage, EveryTextFollowsALanguageChosenInTheOpenWindow)
{
    const store::Note note = add_note("Courses", "- [ ] pain #maison");
    const std::vector<ScreenCase> screens{
        {"notes", [&](Tesmora& v) { v.open_note(note.id); }},
        {"tasks", [](Tesmora& v) { v.on_show_tasks(); }},
        {"timeline", [](Tesmora& v) { v.on_show_timeline(); }},
        {"trash", [](Tesmora& v) { v.on_show_trash(); }},
        {"settings", [](Tesmora& v) { v.on_show_settings(); }},
    };
    for (const auto& [width, height] : {std::pair{1320, 840}, std::pair{600, 800}}) {
        SCOPED_TRACE(width);
        Texts opened_english_inputs;
        std::map<std::string, Texts> opened_english;
        LanguageGuard restored("fr");
        {
            // The window takes its language from the store when it opens.
            ASSERT_TRUE(other().meta_set("lang", "en"));
            Tesmora& v = open_view(width, height);
            opened_english_inputs = placeholders();
            for (const auto& s : screens) {
                s.show(v);
                v.render();
                settle();
                opened_english[s.name] = shown_labels();
            }
            close_view();
        }
        ASSERT_TRUE(other().meta_set("lang", "fr"));
        Tesmora& v = open_view(width, height);
        ASSERT_FALSE(theme::is_english());
        v.on_set_language("en");
        settle();
        EXPECT_EQ(placeholders(), opened_english_inputs);
        for (const auto& s : screens) {
            SCOPED_TRACE(s.name);
            s.show(v);
            v.render();
            settle();
            EXPECT_EQ(shown_labels(), opened_english[s.name]);
        }
        v.on_set_language("fr");
        close_view();
    }
}

} // namespace
} // namespace tesmora::ui::testing
