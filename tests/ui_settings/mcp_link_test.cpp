// The MCP card: linking into the Claude clients (a fake `claude` on PATH, a temporary configuration
// folder) and the command shown, which must run as typed.
#include "ui_settings/settings_fixture.h"

#include "mcp/claude_link.h"
#include "ui/settings/mcp_command.h"

#include <QProcess>

#include <fstream>

namespace tesmora::ui::app::testing {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, because an output stream does not make them. The stream is a
// temporary, so the file is flushed and closed when the statement ends; callers can then set its
// permissions and run it.
void write_text(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class McpLinkTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The variables below are built from this folder's path, which is why they are optionals
        // filled here rather than plain members. They live until the fixture is destroyed, so
        // TearDown still runs with them set.
        root = fs::path(files_.path().toStdString());
        home_.emplace("HOME", (root / "home").string());
        config_.emplace("XDG_CONFIG_HOME", (root / "config").string());
        // The test's bin folder comes first, so the fake `claude` is found before one installed in
        // the system folders.
        path_.emplace("PATH", (root / "bin").string() + ":/usr/bin:/bin");
        fs::create_directories(root / "home");
    }

    // A `claude` tool that succeeds and logs its arguments.
    void fake_claude(int add_status = 0)
    {
        // Each argument is logged with a bar after it, so `claude mcp add x` appends `mcp|add|x|`.
        // Calls follow each other with no newline. Only `mcp add` exits with add_status; other
        // calls succeed, which lets a test fail the registration alone.
        write_text(root / "bin" / "claude", "#!/bin/sh\nprintf '%s|' \"$@\" >> '" +
                                                (root / "claude.log").string() +
                                                "'\nif [ \"$1 $2\" = 'mcp add' ]; then exit " +
                                                std::to_string(add_status) + "; fi\nexit 0\n");
        // A file written through a stream has no execute bit, and without it the tool could not be
        // started.
        fs::permissions(root / "bin" / "claude", fs::perms::owner_all);
    }

    // Gives an empty string when the tool was never run, as reading a file that did not open ends
    // at once.
    std::string log()
    {
        std::ifstream in(root / "claude.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
    QTemporaryDir files_;

private:
    std::optional<ScopedEnv> home_, config_, path_;
};

TEST_F(McpLinkTest, LinkingRegistersBothClientsShowsTheirLinesAndLightsTheDesktopDot)
{
    // This folder is what makes the desktop client count as installed: the next test leaves it out
    // and reads "not installed".
    fs::create_directories(root / "config" / "Claude");
    fake_claude();
    Tesmora& v = open_settings();
    // Having the folder is not enough: the flag stays false until the link is made.
    EXPECT_FALSE(v.claude_desktop_found);
    click("brancher");
    EXPECT_EQ(toast(), "Claude Desktop : branché · Claude Code : branché");
    EXPECT_TRUE(v.claude_desktop_found);
    EXPECT_EQ(v.claude_desktop_found, mcp::claude_link_status().desktop);
    EXPECT_TRUE(fs::exists(root / "config" / "Claude" / "claude_desktop_config.json"));
    EXPECT_NE(log().find("mcp|add|"), std::string::npos) << log();
}

TEST_F(McpLinkTest, AMissingDesktopAndAFailingCliAreSaidInTheToast)
{
    fake_claude(3);
    Tesmora& v = open_settings();
    ScopedEnv english("LANG", "en_US.UTF-8");
    click("l-en");
    click("brancher");
    const std::string shown = toast();
    // Only the start is compared, since the words after the second colon describe the tool's
    // failure.
    EXPECT_TRUE(shown.starts_with("Claude Desktop: not installed · Claude Code: ")) << shown;
    EXPECT_EQ(shown.find("connected"), std::string::npos) << shown;
    EXPECT_FALSE(v.claude_desktop_found);
    EXPECT_FALSE(v.claude_code_found);
}

TEST(McpCommand, TheCommandTextQuotesWhatAShellWouldSplit)
{
    struct Case
    {
        std::optional<std::string> exe;
        std::string command;
    };
    // A blank, a quote or a dollar sign puts the path in single quotes, while an accented letter
    // does not. A quote inside becomes `'\''`: close, escaped quote, open again. With no path, or
    // an empty one, nothing is quoted and the text is just " mcp".
    const Case cases[] = {
        {"/usr/bin/tesmora", "/usr/bin/tesmora mcp"},
        {"/home/zoé/apps/tesmora", "/home/zoé/apps/tesmora mcp"},
        {"/home/a b/Mes Apps/tesmora", "'/home/a b/Mes Apps/tesmora' mcp"},
        {"/opt/l'app/tesmora", "'/opt/l'\\''app/tesmora' mcp"},
        {"/opt/$HOME/t", "'/opt/$HOME/t' mcp"},
        {std::nullopt, " mcp"},
        {"", " mcp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings::mcp_command_text(c.exe), c.command) << c.command;
}

TEST(McpCommand, TheShownCommandRunsAsTypedFromAPathWithBlanksAndQuotes)
{
    QTemporaryDir dir;
    // Unquoted, this path would split at its blanks; in double quotes, `$X` would be expanded.
    const fs::path exe = fs::path(dir.path().toStdString()) / "mes apps" / "l'outil $X" / "tesmora";
    const fs::path out = fs::path(dir.path().toStdString()) / "args.txt";
    // The script writes its own path and then its arguments, so the output shows both what the
    // shell ran and what it passed on.
    write_text(exe, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + out.string() + "'\n");
    fs::permissions(exe, fs::perms::owner_all);

    QProcess shell;
    shell.start("/bin/sh", {"-c", QString::fromStdString(settings::mcp_command_text(exe.string()))});
    // False when the shell did not start or took over ten seconds; the exit code would mean
    // nothing then, so the test stops here.
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0);
    std::ifstream in(out);
    const std::string args(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(args, exe.string() + "|mcp|");
}

} // namespace
} // namespace tesmora::ui::app::testing
