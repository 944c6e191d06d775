/*
 * Opens the root view on its settings screen and replaces the file dialogs with recorded requests.
 * SetUp installs a HeldPrompts and keeps a plain pointer to it; when the screen asks for a file,
 * the request and its callback land in a list and nothing more happens until the test calls that
 * callback. A test calls open_settings first, since the helpers read the open view. Those that
 * read return an empty or false result for a missing element, whereas type_into fails the test.
 */
#pragma once
// The root view on its settings screen, with file prompts that the test answers itself.

#include "ui/kit/box.h"
#include "ui/settings/file_prompts.h"
#include "ui/theme/palette.h"
#include "ui/view_fixture.h"

#include <QLabel>
#include <QLineEdit>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tesmora::ui::app::testing {

// Records what each prompt was asked and keeps its answer callback, so that a test answers (or
// never answers) when it likes.
class HeldPrompts final : public settings::FilePrompts
{
public:
    struct OpenAsked
    {
        QString title;
        std::filesystem::path folder;
        std::function<void(settings::PromptAnswer<settings::Paths>)> answer;
    };
    struct SaveAsked
    {
        QString title;
        std::filesystem::path folder;
        QString name;
        std::function<void(settings::PromptAnswer<std::filesystem::path>)> answer;
    };

    void open_paths(QWidget*, const QString& title, const std::filesystem::path& folder,
                    std::function<void(settings::PromptAnswer<settings::Paths>)> answer) override
    {
        // The callback is kept and not called, so the asking code sees a dialog that is still
        // open.
        opened.push_back({title, folder, std::move(answer)});
    }
    void save_path(QWidget*, const QString& title, const std::filesystem::path& folder, const QString& name,
                   std::function<void(settings::PromptAnswer<std::filesystem::path>)> answer) override
    {
        saved.push_back({title, folder, name, std::move(answer)});
    }

    // In the order asked, the latest last.
    std::vector<OpenAsked> opened;
    std::vector<SaveAsked> saved;
};

class SettingsTest : public ViewTest
{
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        auto held = std::make_unique<HeldPrompts>();
        // Taken before the move, which leaves `held` empty. The pointer is good until TearDown
        // installs the earlier prompts again.
        prompts = held.get();
        previous_ = settings::replace_file_prompts(std::move(held));
    }

    void TearDown() override
    {
        // The view goes first, so the held prompts are still installed while it is torn down.
        ViewTest::TearDown();
        settings::replace_file_prompts(std::move(previous_));
    }

    Tesmora& open_settings(int width = 1320)
    {
        Tesmora& v = open_view(width);
        v.on_show_settings();
        settle();
        return v;
    }

    QString text_of(const char* id)
    {
        auto* label = element<QLabel>(id);
        return label ? label->text() : QString();
    }

    // The label of a text button or the first label inside an element.
    QString label_in(const char* id)
    {
        QWidget* widget = element(id);
        // The search goes down through all levels of children, so the label may be nested.
        auto* label = widget ? widget->findChild<QLabel*>() : nullptr;
        return label ? label->text() : QString();
    }

    bool is_primary(const char* id)
    {
        auto* box = element<tesmora::ui::kit::Box>(id);
        // Told by the background colour alone; a missing element counts as not primary.
        return box && box->background() == theme::PALETTE[15];
    }

    void type_into(const char* id, const QString& text)
    {
        auto* input = element<QLineEdit>(id);
        // A failed assertion returns from this helper only; the calling test goes on.
        ASSERT_NE(input, nullptr) << id;
        ASSERT_TRUE(input->isVisible()) << id;
        // Replaces the whole content. Qt emits textChanged for this but not textEdited.
        input->setText(text);
    }

    std::string toast() { return view_->message.toast.value_or(""); }

    // Every text a label of the window shows.
    QStringList shown_texts()
    {
        QStringList texts;
        // A label scrolled out of view still counts as visible; one inside a hidden parent does
        // not.
        for (auto* label : view_->findChildren<QLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    }

    HeldPrompts* prompts = nullptr;

private:
    std::unique_ptr<settings::FilePrompts> previous_;
};

} // namespace tesmora::ui::app::testing
