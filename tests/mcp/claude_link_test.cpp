/*
 * Checks that linking registers the running executable as the `tesmora` MCP server of two clients.
 * Claude Desktop is linked by rewriting its JSON file, Claude Code by running the `claude` tool,
 * here a shell script that logs its arguments. The fixture points HOME, XDG_CONFIG_HOME and PATH
 * into a temporary folder, so a test starts with neither client present and creates what it needs.
 * link_claude_clients gives one line per client, Desktop at index 0 and Code at index 1, in French
 * for false and in English for true.
 */
#include "mcp/claude_link.h"
#include "mcp/json_config.h"
#include "platform/executable.h"

#include "../support/env_guard.h"
#include "../support/temp_dir.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace tesmora::mcp;
using namespace std::chrono_literals;

namespace {

std::string read_file(const fs::path& path)
{
    // Binary mode keeps the bytes as they are, which the exact comparisons below rely on. A file
    // that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    // Missing parent folders are made first, since opening a stream does not create them. The
    // stream is a temporary, so the text is on file when the statement ends, and older content is
    // replaced.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class ClaudeLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With an empty root, the paths below would be relative to the working directory. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_FALSE(root.empty());
        home = root / "home";
        fs::create_directories(home);
        bin = root / "bin";
        fs::create_directories(bin);
        env.set("HOME", home.string());
        env.set("XDG_CONFIG_HOME", (root / "config").string());
        // The only entry is an empty folder, so a `claude` installed on the machine is not found
        // through PATH. Scripts started from here must name programs such as /bin/sleep by their
        // full path.
        env.set("PATH", bin.string());
        // The Claude folder is not created here: its absence is what makes Desktop count as not
        // installed.
        desktop = root / "config" / "Claude" / "claude_desktop_config.json";
        log = root / "claude.log";
        exe = tesmora::platform::current_exe_text().value();
    }

    // A `claude` tool that writes its arguments to the log and answers `mcp add` with the given
    // status and standard error.
    void fake_claude(const fs::path& dir, int add_status = 0, const std::string& add_error = "",
                     const std::string& add_extra = "")
    {
        fs::create_directories(dir);
        // Each run appends one line to the log, with a bar after each argument: `claude mcp add`
        // gives "mcp|add|". Only `mcp add` reaches the exit statement; other calls, `mcp remove`
        // included, end with status 0. add_error is the format string of the shell's printf, so
        // backslash escapes in it are decoded there. add_extra runs before the error is printed.
        write_file(dir / "claude", "#!/bin/sh\n"
                                   "printf '%s|' \"$@\" >> '" +
                                       log.string() +
                                       "'\n"
                                       "echo >> '" +
                                       log.string() +
                                       "'\n"
                                       "if [ \"$1 $2\" = 'mcp add' ]; then\n" +
                                       add_extra + "  printf '" + add_error +
                                       "' >&2\n"
                                       "  exit " +
                                       std::to_string(add_status) +
                                       "\n"
                                       "fi\n");
        fs::permissions(dir / "claude", fs::perms::owner_all);
    }

    // The entry as it appears two levels deep in a file indented by two spaces, which is why its
    // members have six spaces and its closing brace four. Dumping the path as JSON escapes it as
    // the written file does.
    std::string entry_text() const
    {
        return "{\n      \"command\": " + Json(exe).dump() +
               ",\n      \"args\": [\n        \"mcp\"\n      ]\n    }";
    }

    tesmora::testing::EnvGuard env;
    tesmora::testing::TempDir temp;
    // Initialised from temp, so it must stay declared after it.
    fs::path root = temp.path();
    fs::path home, bin, desktop, log;
    std::string exe;
};

TEST_F(ClaudeLink, DesktopWithoutItsFolderIsNotInstalled)
{
    auto linked = link_claude_desktop();
    // Not being installed is a success holding false, distinct from an error, and linking must not
    // create the folder itself.
    ASSERT_TRUE(linked) << linked.error().message();
    EXPECT_FALSE(*linked);
    EXPECT_FALSE(fs::exists(desktop.parent_path()));
    EXPECT_EQ(link_claude_clients(false)[0], "Claude Desktop : pas installé");
    EXPECT_EQ(link_claude_clients(true)[0], "Claude Desktop: not installed");
}

TEST_F(ClaudeLink, DesktopFileIsCreatedInTheClaudeFolder)
{
    // The folder alone is enough to count as installed; the configuration file may be missing.
    fs::create_directories(desktop.parent_path());
    EXPECT_EQ(link_claude_clients(false)[0], "Claude Desktop : branché");
    EXPECT_EQ(read_file(desktop), "{\n  \"mcpServers\": {\n    \"tesmora\": " + entry_text() + "\n  }\n}");
    // The new text goes through a temporary file, which must be gone once the link is made.
    EXPECT_FALSE(fs::exists(temporary_config_path(desktop)));
    EXPECT_TRUE(claude_link_status().desktop);
    // Linking a second time still reports the client as connected.
    EXPECT_EQ(link_claude_clients(true)[0], "Claude Desktop: connected");
}

TEST_F(ClaudeLink, DesktopKeepsEveryOtherMemberInItsPlace)
{
    struct Case
    {
        std::string before;
        std::string after;
    };
    // Members keep their order, and a new `tesmora` entry goes after the other servers. An
    // `mcpServers` that is no object is replaced where it stands. An old `tesmora` entry is
    // replaced whole in its place, so its `env` goes away. A file holding null counts as an empty
    // object.
    const Case cases[] = {
        {R"({"theme":"dark","mcpServers":{"other":{"command":"x"}},"last":[1,2.5,null]})",
         "{\n  \"theme\": \"dark\",\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"x\"\n    "
         "},\n"
         "    \"tesmora\": " +
             entry_text() + "\n  },\n  \"last\": [\n    1,\n    2.5,\n    null\n  ]\n}"},
        {R"({"z":{},"mcpServers":[1],"a":"é"})", "{\n  \"z\": {},\n  \"mcpServers\": {\n    \"tesmora\": " +
                                                     entry_text() + "\n  },\n  \"a\": \"é\"\n}"},
        {R"({"mcpServers":{"tesmora":{"command":"/old/path","args":["mcp"],"env":{}},"b":{}}})",
         "{\n  \"mcpServers\": {\n    \"tesmora\": " + entry_text() + ",\n    \"b\": {}\n  }\n}"},
        {"{}", "{\n  \"mcpServers\": {\n    \"tesmora\": " + entry_text() + "\n  }\n}"},
        {" null ", "{\n  \"mcpServers\": {\n    \"tesmora\": " + entry_text() + "\n  }\n}"},
    };
    for (const auto& c : cases) {
        write_file(desktop, c.before);
        auto linked = link_claude_desktop();
        ASSERT_TRUE(linked) << c.before << ": " << linked.error().message();
        EXPECT_TRUE(*linked);
        EXPECT_EQ(read_file(desktop), c.after) << c.before;
    }
}

TEST_F(ClaudeLink, DesktopAlreadyLinkedIsLeftUntouched)
{
    // The command alone decides whether the entry is linked, so other arguments are accepted. The
    // text is compact, so a rewrite would show through its indentation as well as through the
    // arguments.
    const std::string text =
        R"({"mcpServers":{"tesmora":{"command":)" + Json(exe).dump() + R"(,"args":["autre"]}}})";
    write_file(desktop, text);
    ::chmod(desktop.c_str(), 0444); // a rewrite would have to replace it
    auto linked = link_claude_desktop();
    ASSERT_TRUE(linked) << linked.error().message();
    EXPECT_TRUE(*linked);
    EXPECT_EQ(read_file(desktop), text);
}

TEST_F(ClaudeLink, DesktopFileThatCannotBeUnderstoodIsReportedAndKept)
{
    const std::string cases[] = {
        "{\"mcpServers\": {",     // does not parse
        "[{\"mcpServers\": {}}]", // not an object
        "\"texte\"",              // not an object
        "{\"a\": \"\xff\"}",      // not UTF-8
        "{\"a\": 1} {\"b\": 2}",  // two values
        "",                       // empty file
    };
    for (const auto& text : cases) {
        write_file(desktop, text);
        // One bad file gives a line for its client instead of ending the call. Only the start of
        // the line is checked, as the reason after the file name differs from case to case.
        auto lines = link_claude_clients(false);
        EXPECT_TRUE(lines[0].starts_with("Claude Desktop : claude_desktop_config.json : ")) << lines[0];
        EXPECT_EQ(read_file(desktop), text);
        EXPECT_FALSE(fs::exists(temporary_config_path(desktop)));
        EXPECT_FALSE(claude_link_status().desktop);
    }
    // A directory in the file's place cannot be read either.
    fs::remove(desktop);
    fs::create_directories(desktop);
    auto linked = link_claude_desktop();
    ASSERT_FALSE(linked);
    EXPECT_TRUE(fs::is_directory(desktop));
}

TEST_F(ClaudeLink, DesktopRewriteKeepsPermissionsAndFollowsALink)
{
    write_file(desktop, "{}");
    ::chmod(desktop.c_str(), 0640);
    ASSERT_TRUE(link_claude_desktop());
    // The keyword is needed because the function stat hides the type of the same name.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(desktop.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const fs::path real = root / "dotfiles" / "claude.json";
    write_file(real, R"({"keep":true})");
    ::chmod(real.c_str(), 0600);
    fs::remove(desktop);
    // Replacing the path itself would turn the link into a plain file and leave the real one as it
    // was, so the write has to reach the link's target.
    fs::create_symlink(real, desktop);
    ASSERT_TRUE(link_claude_desktop());
    EXPECT_TRUE(fs::is_symlink(desktop));
    EXPECT_EQ(read_file(real),
              "{\n  \"keep\": true,\n  \"mcpServers\": {\n    \"tesmora\": " + entry_text() + "\n  }\n}");
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ClaudeLink, DesktopWriteFailureLeavesTheOldFile)
{
    write_file(desktop, R"({"a":1})");
    // Something the temporary file cannot replace stands in its place.
    fs::create_directories(temporary_config_path(desktop) / "x");
    // The folder in the way holds an entry, so a plain remove cannot clear it either.
    auto linked = link_claude_desktop();
    ASSERT_FALSE(linked);
    EXPECT_EQ(read_file(desktop), R"({"a":1})");
}

TEST_F(ClaudeLink, CodeRunsRemoveThenAddWithThisExecutable)
{
    fake_claude(bin);
    auto lines = link_claude_clients(false);
    EXPECT_EQ(lines[1], "Claude Code : branché");
    // The old entry is removed before the new one is added. The "--" keeps the executable and its
    // "mcp" argument from being read as options of the tool.
    EXPECT_EQ(read_file(log),
              "mcp|remove|--scope|user|tesmora|\nmcp|add|--scope|user|tesmora|--|" + exe + "|mcp|\n");
}

TEST_F(ClaudeLink, CodeAlreadyLinkedRunsNothing)
{
    fake_claude(bin);
    write_file(home / ".claude.json", R"({"mcpServers":{"tesmora":{"command":)" + Json(exe).dump() + "}}}");
    EXPECT_TRUE(link_claude_code());
    // The script creates the log on its first run, so a missing log proves that the tool was not
    // started.
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(claude_link_status().code);
    EXPECT_EQ(link_claude_clients(true)[1], "Claude Code: connected");
}

TEST_F(ClaudeLink, CodeFailureShowsTheToolsErrorOutput)
{
    // The script's printf turns the two "\\n" into line feeds, and the spaces and line feeds
    // around the message are trimmed.
    fake_claude(bin, 3, "  already exists \\n\\n");
    EXPECT_EQ(link_claude_clients(false)[1], "Claude Code : already exists");
    fake_claude(bin, 1, "");
    EXPECT_EQ(link_claude_clients(false)[1], "Claude Code : ");
    EXPECT_EQ(link_claude_clients(true)[1], "Claude Code: ");
    // Octal 351 is the single byte 0xE9, which is not UTF-8 on its own and comes out as the
    // replacement character.
    fake_claude(bin, 1, "caf\\351");
    EXPECT_EQ(link_claude_clients(false)[1], "Claude Code : caf\uFFFD");
}

TEST_F(ClaudeLink, CodeToolIsSearchedInAbsolutePathEntriesThenTheHomeFolder)
{
    // No tool anywhere: Claude Code is not installed, said in the user's language.
    EXPECT_EQ(link_claude_clients(false)[1], "Claude Code : pas installé (claude CLI not found)");
    EXPECT_EQ(link_claude_clients(true)[1], "Claude Code: not installed (claude CLI not found)");

    // The tools are added from the last place searched to the first, so each new one must win over
    // those already there.
    fake_claude(home / ".claude" / "local");
    EXPECT_EQ(find_claude_cli(), home / ".claude" / "local" / "claude");
    fake_claude(home / ".local" / "bin");
    EXPECT_EQ(find_claude_cli(), home / ".local" / "bin" / "claude");
    fake_claude(bin);
    EXPECT_EQ(find_claude_cli(), bin / "claude");

    // A relative entry would let the working directory choose the program.
    fs::remove(bin / "claude");
    fs::remove(home / ".local" / "bin" / "claude");
    fs::remove(home / ".claude" / "local" / "claude");
    fake_claude(root / "rel");
    // The working directory belongs to the whole process, so it is put back. The check before that
    // is an EXPECT, which lets the restore run even when it fails.
    auto old = fs::current_path();
    fs::current_path(root);
    // Seen from root, "rel" leads to a real tool, while the empty entry and "." both mean the
    // working directory. All three have to be skipped.
    env.set("PATH", "rel::.:" + bin.string());
    EXPECT_FALSE(find_claude_cli());
    fs::current_path(old);
}

TEST_F(ClaudeLink, CodeToolThatHangsIsKilledAtItsTimeOut)
{
    // With exec the sleep takes the shell's place, so killing the tool ends the sleep itself and
    // leaves no child behind.
    fake_claude(bin, 0, "", "  exec /bin/sleep 30\n");
    auto start = std::chrono::steady_clock::now();
    auto linked = link_claude_code(400ms);
    // The limit is loose enough for a slow machine, yet well below the 30 seconds of the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().message(), "claude : pas de réponse après 400 ms / no answer after 400 ms");
}

TEST_F(ClaudeLink, StatusReadsBothFilesAndCountsAnythingElseAsUnlinked)
{
    EXPECT_EQ(claude_link_status(), (ClaudeLinkStatus{false, false}));
    const std::string linked = R"({"mcpServers":{"tesmora":{"command":)" + Json(exe).dump() + "}}}";
    write_file(desktop, linked);
    EXPECT_EQ(claude_link_status(), (ClaudeLinkStatus{true, false}));
    write_file(home / ".claude.json", linked);
    EXPECT_EQ(claude_link_status(), (ClaudeLinkStatus{true, true}));
    // In turn: another command, a command that is no string, a key in another case, a value that
    // is no object, and text that does not parse. None of them is an error for the status.
    for (const std::string& other :
         {std::string(R"({"mcpServers":{"tesmora":{"command":"/autre"}}})"),
          std::string(R"({"mcpServers":{"tesmora":{"command":[1]}}})"),
          std::string(R"({"mcpServers":{"Tesmora":{"command":)") + Json(exe).dump() + "}}}",
          std::string("[]"), std::string("{")}) {
        write_file(home / ".claude.json", other);
        EXPECT_FALSE(claude_link_status().code) << other;
    }
    EXPECT_FALSE(fs::exists(log));
}

} // namespace
