/*
 * Compares the command recorded in each client's JSON configuration with the path of the running
 * executable, and writes a registration where they differ. For the desktop client the
 * configuration is read, changed in memory and replaced; for the command-line client its own tool
 * is run, first to remove the entry and then to add it. The status query uses the same comparison
 * without changing anything. Linking both clients turns each outcome into one line of text, so a
 * failure with the first does not keep the second from being tried.
 */
#include "mcp/claude_link.h"

#include "analysis/unicode.h"
#include "mcp/json_config.h"
#include "platform/child_process.h"
#include "platform/executable.h"
#include "platform/known_folders.h"
#include "platform/search_path.h"
#include "platform/utf8_text.h"

#include <fmt/format.h>

#include <system_error>

namespace tesmora::mcp {
namespace {

namespace fs = std::filesystem;

constexpr const char* server_name = "tesmora";

// Each level is checked for its type before it is searched, so a configuration of another shape
// counts as not registered. The path must match exactly: an entry for /opt/a/tesmora does not
// count when exe is /opt/b/tesmora. The entry's args are not compared.
bool registers(const Json& config, const std::string& exe)
{
    if (!config.is_object()) return false;
    auto servers = config.find("mcpServers");
    if (servers == config.end() || !servers->is_object()) return false;
    auto entry = servers->find(server_name);
    if (entry == servers->end() || !entry->is_object()) return false;
    auto command = entry->find("command");
    return command != entry->end() && command->is_string() && command->get_ref<const std::string&>() == exe;
}

// French typography puts a space before the colon: "Claude Code : branché" against "Claude Code:
// connected".
std::string status_line(const char* client, bool english, const std::string& outcome)
{
    return std::string(client) + (english ? ": " : " : ") + outcome;
}

} // namespace

Json mcp_server_entry(const std::string& exe)
{
    Json entry = Json::object();
    entry["command"] = exe;
    entry["args"] = Json::array({"mcp"});
    return entry;
}

std::optional<fs::path> claude_desktop_config_path()
{
    auto config = platform::config_dir();
    if (!config) return std::nullopt;
    return *config / "Claude" / "claude_desktop_config.json";
}

std::optional<fs::path> claude_code_config_path()
{
    auto home = platform::home_dir();
    if (!home) return std::nullopt;
    return *home / ".claude.json";
}

std::vector<fs::path> claude_cli_dirs()
{
    auto dirs = platform::path_var_dirs();
    if (auto home = platform::home_dir()) {
        dirs.push_back(*home / ".local" / "bin");
        dirs.push_back(*home / ".claude" / "local");
    }
    return dirs;
}

std::optional<fs::path> find_claude_cli()
{
    return platform::find_program_in(claude_cli_dirs(), "claude");
}

Result<bool> link_claude_desktop()
{
    auto path = claude_desktop_config_path();
    if (!path) return fail("no config dir");
    std::error_code ec;
    // Tested before anything else is read, so that a client that is not installed gives false and
    // gets no folder or file. With ec the test does not throw; a failed one also gives false.
    if (!fs::is_directory(path->parent_path(), ec)) return false;
    auto exe = platform::current_exe_text();
    if (!exe) return std::unexpected(exe.error());

    auto read = read_json_config(*path);
    if (!read) return std::unexpected(read.error());
    // No value, like a JSON null, starts from an empty object. Any other non-object, such as a
    // list, is refused below before the write, so the user's content is not replaced.
    Json config = read->value_or(Json::object());
    if (config.is_null()) config = Json::object();
    if (!config.is_object()) {
        return fail(path->filename().string() + " : pas un objet JSON / not a JSON object");
    }
    // An entry that is already right ends here, without rewriting the file.
    if (registers(config, *exe)) return true;

    auto servers = config.find("mcpServers");
    // An existing object is kept, and with it the user's other servers; just the entry under
    // server_name is replaced. A value of another type gives way to an empty object.
    if (servers == config.end() || !servers->is_object()) config["mcpServers"] = Json::object();
    config["mcpServers"][server_name] = mcp_server_entry(*exe);
    if (auto written = replace_json_file(*path, config); !written) return std::unexpected(written.error());
    return true;
}

Result<void> link_claude_code(std::chrono::milliseconds timeout)
{
    auto exe = platform::current_exe_text();
    if (!exe) return std::unexpected(exe.error());
    // Looked at before the tool is searched for: an existing registration succeeds even when the
    // tool cannot be found, and starts no process.
    if (auto config = claude_code_config_path()) {
        if (registers(read_json_file_or_empty(*config), *exe)) return {};
    }
    auto cli = find_claude_cli();
    if (!cli) return fail(std::string(claude_cli_missing));

    // Clears an older registration, which may name another path; whatever it answers is no matter.
    (void)platform::run_child_process(*cli, {"mcp", "remove", "--scope", "user", server_name}, timeout);
    // The timeout applies to this run and to the removal separately, so with the default of 20000
    // ms the caller may wait about 40 seconds. The "--" keeps the tool from reading what follows
    // as its own options.
    auto added = platform::run_child_process(
        *cli, {"mcp", "add", "--scope", "user", server_name, "--", *exe, "mcp"}, timeout);
    if (!added) return std::unexpected(added.error());
    // The tool ran but reported failure: its trimmed error output becomes the message, with
    // undecodable bytes made valid UTF-8 first.
    if (added->succeeded()) return {};
    return fail(std::string(analysis::trim(platform::utf8_lossy(added->err))));
}

ClaudeLinkStatus claude_link_status()
{
    ClaudeLinkStatus status;
    auto exe = platform::current_exe_text();
    // Without the executable's path there is nothing to compare with, so both flags stay false.
    if (!exe) return status;
    if (auto desktop = claude_desktop_config_path())
        status.desktop = registers(read_json_file_or_empty(*desktop), *exe);
    if (auto code = claude_code_config_path()) status.code = registers(read_json_file_or_empty(*code), *exe);
    return status;
}

std::vector<std::string> link_claude_clients(bool english)
{
    std::vector<std::string> lines;
    auto desktop = link_claude_desktop();
    if (!desktop)
        lines.push_back(status_line("Claude Desktop", english, desktop.error().message()));
    else if (*desktop)
        lines.push_back(status_line("Claude Desktop", english, english ? "connected" : "branché"));
    else
        lines.push_back(status_line("Claude Desktop", english, english ? "not installed" : "pas installé"));

    auto code = link_claude_code();
    // A missing tool is told from other failures by the message text alone, so link_claude_code
    // must return claude_cli_missing unchanged for this branch to be taken.
    if (!code && code.error().message() == claude_cli_missing)
        lines.push_back(status_line(
            "Claude Code", english,
            fmt::format("{} ({})", english ? "not installed" : "pas installé", claude_cli_missing)));
    else if (!code)
        lines.push_back(status_line("Claude Code", english, code.error().message()));
    else
        lines.push_back(status_line("Claude Code", english, english ? "connected" : "branché"));
    return lines;
}

} // namespace tesmora::mcp
