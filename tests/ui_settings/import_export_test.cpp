// Import and export from the settings screen, through prompts the test answers.
#include "ui_settings/settings_fixture.h"

#include "ui/jobs/background_jobs.h"
#include "ui/settings/export_defaults.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <fstream>

namespace tesmora::ui::app::testing {
namespace {

namespace fs = std::filesystem;

// Runs imports and exports from the settings screen with prompts that only record what was asked.
// A click adds an entry to prompts->opened or prompts->saved; the test answers that entry with
// paths, nothing or an error, lets the work settle, then reads the toast, the listed notes or the
// file written. Entries add up during a test, so the second import is opened[1]. Source files and
// archives live in a temporary folder of the fixture.
void write_text(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before an import reads it. Binary mode keeps the line ends as given.
    std::ofstream(path, std::ios::binary) << text;
}

class ImportExportTest : public SettingsTest
{
protected:
    fs::path temp() const { return fs::path(files_.path().toStdString()); }

    QTemporaryDir files_;
};

TEST_F(ImportExportTest, ImportingAFolderAndAMissingPathReportsBothAndReloads)
{
    write_text(temp() / "carnet" / "courses.md", "# Courses\n\n- [ ] pain\n");
    write_text(temp() / "carnet" / "idees.md", "# Idées\n\nun jardin\n");
    Tesmora& v = open_settings();
    click("importer");
    ASSERT_EQ(prompts->opened.size(), 1u);
    EXPECT_EQ(prompts->opened[0].title, "Importer");
    EXPECT_EQ(toast(), ""); // nothing until the user answers

    prompts->opened[0].answer(settings::Paths{temp() / "carnet", temp() / "absent"});
    settle();
    const std::string shown = toast();
    EXPECT_TRUE(shown.starts_with("Markdown : 2 créées, 0 mises à jour · ")) << shown;
    // Something must follow the counts: the missing path has to be reported, whatever its wording.
    EXPECT_GT(shown.size(), std::string("Markdown : 2 créées, 0 mises à jour · ").size());
    std::size_t found = 0;
    // Bodies are read back from the store and matched on their text, so other notes in the list do
    // not count; a duplicate would take the total past 2.
    for (const auto& listed : v.lists().notes()) {
        const std::string body = v.lists().stored_note(listed.id).value().body;
        found += body.find("pain") != std::string::npos || body.find("un jardin") != std::string::npos;
    }
    EXPECT_EQ(found, 2u);

    // Again: the same notes, nothing duplicated.
    click("importer");
    ASSERT_EQ(prompts->opened.size(), 2u);
    prompts->opened[1].answer(settings::Paths{temp() / "carnet"});
    settle();
    // The match must begin at index 10, right after "Markdown :". The leading space keeps a count
    // such as 10 from passing as 0.
    EXPECT_EQ(toast().find(" 0 créées"), std::string("Markdown :").size()) << toast();
}

TEST_F(ImportExportTest, ACancelledOrFailedPromptChangesNothingAndSaysNothing)
{
    write_text(temp() / "carnet" / "a.md", "# A\n");
    Tesmora& v = open_settings();
    const std::size_t notes = v.lists().notes().size();
    click("importer");
    click("exporter");
    ASSERT_EQ(prompts->opened.size(), 1u);
    ASSERT_EQ(prompts->saved.size(), 1u);
    // An empty optional stands for a cancelled prompt; the errors and the empty list of paths
    // further down must end the same way.
    prompts->opened[0].answer(std::optional<settings::Paths>());
    prompts->saved[0].answer(std::optional<fs::path>());
    click("importer");
    click("exporter");
    prompts->opened[1].answer(fail("le portail ne répond pas"));
    prompts->saved[1].answer(fail("le portail ne répond pas"));
    click("importer");
    prompts->opened[2].answer(settings::Paths{});
    settle();
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(v.lists().notes().size(), notes);
}

TEST_F(ImportExportTest, AttachmentsLeftOutAreALineOfTheirOwnAfterThePathsLine)
{
    // One note with two resources, which is where the 2 in the expected message comes from.
    write_text(temp() / "photos.enex",
               "<?xml version=\"1.0\"?><en-export><note><title>Photos</title>"
               "<content><![CDATA[<en-note><en-media hash=\"a\" type=\"image/png\"/></en-note>]]></content>"
               "<resource><data encoding=\"base64\">aGVsbG8=</data></resource>"
               "<resource><data encoding=\"base64\">d29ybGQ=</data></resource></note></en-export>");
    open_settings();
    click("importer");
    ASSERT_EQ(prompts->opened.size(), 1u);
    prompts->opened[0].answer(settings::Paths{temp() / "photos.enex"});
    settle();
    EXPECT_EQ(toast(), "Evernote : 1 créées, 0 mises à jour · 2 pièces jointes laissées de côté");
}

TEST_F(ImportExportTest, ExportWritesTheArchiveAtTheChosenPathAndNamesTheCount)
{
    add_note("Un", "premier");
    add_note("Deux", "second");
    Tesmora& v = open_settings();
    // The expected count is taken from the view's list, so it holds whatever notes the store has
    // besides these two.
    const std::size_t live = v.lists().notes().size();
    click("exporter");
    ASSERT_EQ(prompts->saved.size(), 1u);
    EXPECT_EQ(prompts->saved[0].name.toStdString(), settings::suggested_export_name(std::time(nullptr)));
    const fs::path target = temp() / "copie de sûreté.zip";
    prompts->saved[0].answer(std::optional<fs::path>(target));
    settle();
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(toast(), std::to_string(live) + " note(s) exportée(s) : " + target.string());

    // The archive reads back: importing it again updates nothing and creates nothing.
    click("importer");
    prompts->opened.back().answer(settings::Paths{target});
    settle();
    EXPECT_TRUE(toast().starts_with("Tesmora : 0 créées, 0 mises à jour")) << toast();
}

TEST_F(ImportExportTest, AFailedExportShowsTheError)
{
    open_settings();
    click("exporter");
    // The parent folder is never created, so the archive cannot be written there.
    prompts->saved[0].answer(std::optional<fs::path>(temp() / "pas-de-dossier" / "x.zip"));
    settle();
    EXPECT_FALSE(toast().empty());
    EXPECT_EQ(toast().find("exportée"), std::string::npos) << toast();
}

TEST_F(ImportExportTest, TheExportPromptStartsInDownloadsElseInTheHomeFolder)
{
    ScopedEnv home("HOME", temp().string());
    // On Linux the XDG user folders are configured under this directory; a path with nothing in it
    // keeps the machine's own settings out of the result.
    ScopedEnv config("XDG_CONFIG_HOME", (temp() / "config").string());
    // Downloads does not exist yet, so the home folder is the answer; creating it changes the next
    // one.
    EXPECT_EQ(settings::export_start_folder(), temp());
    fs::create_directories(temp() / "Downloads");
    EXPECT_EQ(settings::export_start_folder(), temp() / "Downloads");
}

TEST_F(ImportExportTest, TheSuggestedNameCarriesTheLocalDate)
{
    {
        // POSIX zone strings count westward, so -14 means 14 hours ahead of UTC.
        ScopedEnv zone("TZ", "KIT-14"); // UTC+14: the local day is not the UTC one
        // Makes the C library read TZ again after the change.
        tzset();
        // 10:30 UTC on the 9th is 00:30 on the 10th there: just past local midnight, the new day.
        EXPECT_EQ(settings::suggested_export_name(1709980200), "tesmora-2024-03-10.zip");
        // One second before midnight UTC, 13:59:59 local; the next value is midnight UTC, 14:00
        // local. The UTC day changes between them and the name does not.
        EXPECT_EQ(settings::suggested_export_name(1710028799), "tesmora-2024-03-10.zip");
        EXPECT_EQ(settings::suggested_export_name(1710028800), "tesmora-2024-03-10.zip");
        // 10:00 UTC on the 10th is exactly midnight on the 11th there, the first second of the new
        // name.
        EXPECT_EQ(settings::suggested_export_name(1710064800), "tesmora-2024-03-11.zip");
    }
    // Outside the block, so that the zone override has ended before TZ is read again.
    tzset();
}

TEST_F(ImportExportTest, AnswersForAViewThatIsGoneHaveNoEffect)
{
    const fs::path target = temp() / "jamais.zip";
    // The path is writable, so a file missing afterwards means the export did not run, not that it
    // failed.
    jobs::export_task(WeakView(), std::optional<fs::path>(target));
    jobs::import_task(WeakView(), settings::Paths{temp()});
    EXPECT_FALSE(fs::exists(target));
}

} // namespace
} // namespace tesmora::ui::app::testing
