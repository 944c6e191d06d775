// The import and export prompts as the user meets them: Qt's own dialogs, speaking the interface's
// language, the import starting in the home folder and not in the folder the program was started from.
#include "ui/settings/file_prompts.h"
#include "ui/view_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <filesystem>

namespace tesmora::ui::app::testing {
namespace {

namespace fs = std::filesystem;

// Opens the real import and export dialogs from the settings screen and reads their labels,
// buttons and starting folder. SetUp takes out any replacement prompts and points HOME at a folder
// inside the test's own directory; TearDown puts the prompts back. The dialog is looked up as a
// child of the view, so a test clicks, waits for it to be visible, inspects it and rejects it
// before opening another.
class FileDialogsTest : public ViewTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: the lines below build their paths from dir_.
        ViewTest::SetUp();
        // The window's own dialogs, whatever another test put in their place.
        previous_ = settings::replace_file_prompts(nullptr);
        home_.emplace("HOME", (fs::path(dir_.path().toStdString()) / "maison").string());
        fs::create_directories(fs::path(dir_.path().toStdString()) / "maison");
    }
    void TearDown() override
    {
        // A dialog left open by a failed check is dismissed while the view that holds it still
        // exists.
        if (QWidget* open = dialog()) static_cast<QDialog*>(open)->reject();
        ViewTest::TearDown();
        settings::replace_file_prompts(std::move(previous_));
    }

    QFileDialog* dialog() { return view_ ? view_->findChild<QFileDialog*>() : nullptr; }

    // The wait's result is dropped: after 5 seconds without a dialog this returns null, which the
    // tests assert on.
    QFileDialog* wait_for_dialog()
    {
        (void)QTest::qWaitFor([&] { return dialog() && dialog()->isVisible(); }, 5000);
        return dialog();
    }

    // Button texts mark their shortcut letter with an ampersand: "&Open" becomes "Open".
    static QString without_mnemonic(QString text) { return text.remove(QLatin1Char('&')); }

    // Empty until SetUp, which derives the value from dir_.
    std::optional<ScopedEnv> home_;

private:
    std::unique_ptr<settings::FilePrompts> previous_;
};

TEST_F(FileDialogsTest, ImportAndExportDialogsSpeakTheInterfaceLanguage)
{
    struct Case
    {
        const char* lang;
        const char* button;
        const char* look_in;
        const char* accept;
        const char* cancel;
    };
    const Case cases[] = {
        {"l-fr", "importer", "Voir dans :", "Ouvrir", "Annuler"},
        {"l-fr", "exporter", "Voir dans :", "Enregistrer", "Annuler"},
        {"l-en", "importer", "Look in:", "Open", "Cancel"},
        {"l-en", "exporter", "Look in:", "Save", "Cancel"},
    };
    Tesmora& v = open_view();
    v.on_show_settings();
    settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.button);
        // The language is switched before the prompt opens, so each dialog is built under the
        // language it is checked for.
        click(c.lang);
        click(c.button);
        QFileDialog* shown = wait_for_dialog();
        ASSERT_NE(shown, nullptr);
        // These object names belong to Qt's own widget dialog; a native one would have no such
        // children.
        auto* look_in = shown->findChild<QLabel*>(QStringLiteral("lookInLabel"));
        ASSERT_NE(look_in, nullptr);
        EXPECT_EQ(look_in->text(), QString::fromUtf8(c.look_in));
        auto* buttons = shown->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* accept = buttons->button(QString(c.button) == "importer" ? QDialogButtonBox::Open
                                                                              : QDialogButtonBox::Save);
        ASSERT_NE(accept, nullptr);
        EXPECT_EQ(without_mnemonic(accept->text()), QString::fromUtf8(c.accept));
        ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
        EXPECT_EQ(without_mnemonic(buttons->button(QDialogButtonBox::Cancel)->text()),
                  QString::fromUtf8(c.cancel));
        // The old dialog must be gone before the next round, or the lookup could return it in
        // place of the new one.
        shown->reject();
        (void)QTest::qWaitFor([&] { return dialog() == nullptr; }, 5000);
    }
}

TEST_F(FileDialogsTest, TheImportStartsInTheHomeFolder)
{
    const fs::path home = fs::path(dir_.path().toStdString()) / "maison";
    Tesmora& v = open_view();
    v.on_show_settings();
    settle();
    // Started from another folder, as a launcher or a terminal would.
    const fs::path started_in = fs::current_path();
    // The parent of the home folder, so a dialog that followed the working directory would show a
    // different path.
    fs::current_path(dir_.path().toStdString());
    click("importer");
    // Put back before any assertion can leave the test, since the working directory belongs to the
    // whole process.
    fs::current_path(started_in);
    QFileDialog* shown = wait_for_dialog();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(fs::path(shown->directory().absolutePath().toStdString()), home);
}

} // namespace
} // namespace tesmora::ui::app::testing
