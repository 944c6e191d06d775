// The `import` and `export` sub-commands, driven through the executable.
#include "import_test_support.h"

#include <ctime>
#include <sys/wait.h>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

struct Outcome
{
    int code = -1;
    std::string out, err;
};

std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the executable with these arguments in `cwd`, over the data directory `data`.
Outcome tesmora(const std::vector<std::string>& args, const fs::path& data, const fs::path& cwd)
{
    TempDir streams;
    std::string command = "cd " + quoted(cwd.string()) + " && TESMORA_DATA=" + quoted(data.string()) + " " +
                          quoted(TESMORA_BINARY);
    for (const auto& a : args)
        command += " " + quoted(a);
    command += " >" + quoted((streams / "out").string()) + " 2>" + quoted((streams / "err").string()) +
               " </dev/null";
    const int status = std::system(command.c_str());
    Outcome run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing::read_file(streams / "out");
    run.err = testing::read_file(streams / "err");
    return run;
}

class CommandLine : public ::testing::Test
{
protected:
    TempDir data, work;
};

TEST_F(CommandLine, ImportPrintsOneLinePerPathAndFailsWhenAnyPathFailed)
{
    write_file(work / "a/one.md", "one");
    write_file(work / "b.md", "b");
    const Outcome first = tesmora({"import", "a", "missing", "b.md"}, data.path(), work.path());
    EXPECT_EQ(first.code, 1);
    EXPECT_EQ(first.out, "a: [\"Markdown\"] — 1 créées, 0 mises à jour, 0 ignorées\n"
                         "b.md: [\"Markdown\"] — 1 créées, 0 mises à jour, 0 ignorées\n");
    EXPECT_EQ(first.err, "missing: No such file or directory\n");

    const Outcome again = tesmora({"import", "a", "b.md"}, data.path(), work.path());
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "a: [\"Markdown\"] — 0 créées, 0 mises à jour, 1 ignorées\n"
                         "b.md: [\"Markdown\"] — 0 créées, 0 mises à jour, 1 ignorées\n");
    EXPECT_EQ(again.err, "");
}

TEST_F(CommandLine, ErrorLinesOfAReportGoToStandardErrorWithoutFailing)
{
    write_file(work / "mixed/good.md", "good");
    write_file(work / "mixed/bad.json", "{");
    write_file(work / "mixed/notes.enex", "<en-export><note><title>x</title></note></en-export>");
    const Outcome run = tesmora({"import", "mixed"}, data.path(), work.path());
    EXPECT_EQ(run.code, 0);
    ASSERT_TRUE(run.out.starts_with("mixed: [")) << run.out;
    EXPECT_TRUE(run.out.ends_with("] — 2 créées, 0 mises à jour, 0 ignorées\n")) << run.out;
    EXPECT_TRUE(run.err.starts_with("  bad.json: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST_F(CommandLine, ImportAloneOpensTheStoreAndPrintsNothing)
{
    const fs::path fresh = data / "fresh";
    const Outcome run = tesmora({"import"}, fresh, work.path());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_directory(fresh));

    const Outcome nothing = tesmora({"import", "."}, fresh, work.path());
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, ".: nothing importable in .\n");
}

TEST_F(CommandLine, ExportThenImportIntoAnotherStore)
{
    write_file(work / "notes/a.md", "a");
    write_file(work / "notes/b.md", "b");
    ASSERT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).code, 0);

    const Outcome exported = tesmora({"export", "out.zip"}, data.path(), work.path());
    EXPECT_EQ(exported.code, 0);
    EXPECT_EQ(exported.out, "2 note(s) → out.zip\n");
    EXPECT_EQ(exported.err, "");
    const Outcome french = tesmora({"exporter", "autre.zip", "ignored"}, data.path(), work.path());
    EXPECT_EQ(french.code, 0);
    EXPECT_EQ(french.out, "2 note(s) → autre.zip\n");
    EXPECT_EQ(testing::read_file(work / "out.zip"), testing::read_file(work / "autre.zip"));

    TempDir other;
    const Outcome imported = tesmora({"import", "out.zip"}, other.path(), work.path());
    EXPECT_EQ(imported.code, 0);
    EXPECT_EQ(imported.out, "out.zip: [\"Tesmora\"] — 0 créées, 2 mises à jour, 0 ignorées\n");
    const Outcome twice = tesmora({"import", "out.zip"}, other.path(), work.path());
    EXPECT_EQ(twice.out, "out.zip: [\"Tesmora\"] — 0 créées, 0 mises à jour, 2 ignorées\n");
}

TEST_F(CommandLine, ExportWithoutPathIsNamedAfterTodaysLocalDate)
{
    const Outcome run = tesmora({"export"}, data.path(), work.path());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "tesmora-%Y-%m-%d.zip", &local);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string("0 note(s) → ") + name + "\n");
    EXPECT_TRUE(fs::exists(work / name));
}

TEST_F(CommandLine, FailuresOfTheStoreAndOfTheExport)
{
    const Outcome missing_folder = tesmora({"export", "no/such/dir/e.zip"}, data.path(), work.path());
    EXPECT_EQ(missing_folder.code, 1);
    EXPECT_TRUE(missing_folder.err.starts_with("tesmora exporter : ")) << missing_folder.err;
    EXPECT_EQ(missing_folder.out, "");

    write_file(work / "not-a-folder", "x");
    const Outcome bad_store = tesmora({"import", "whatever"}, work / "not-a-folder", work.path());
    EXPECT_EQ(bad_store.code, 1);
    EXPECT_TRUE(bad_store.err.starts_with("tesmora : ")) << bad_store.err;
    const Outcome bad_export = tesmora({"export", "e.zip"}, work / "not-a-folder", work.path());
    EXPECT_EQ(bad_export.code, 1);
    EXPECT_TRUE(bad_export.err.starts_with("tesmora exporter : ")) << bad_export.err;
}

} // namespace
} // namespace tesmora::import
