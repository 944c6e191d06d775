#pragma once
// Registration of this executable's MCP server (`{exe} mcp`, under the name "tesmora") with the two
// Claude clients of the user: Claude Desktop through its configuration file, Claude Code through its
// `claude` command-line tool. Runs synchronously on the caller's thread.

#include "error/result.h"
#include "mcp/json.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::mcp {

// Whether each client's configuration already starts this executable.
struct ClaudeLinkStatus
{
    bool desktop = false;
    bool code = false;

    bool operator==(const ClaudeLinkStatus&) const = default;
};

// Each run of the `claude` tool is given this long before it is killed.
inline constexpr std::chrono::milliseconds claude_cli_timeout{20000};

// {command: exe, args: ["mcp"]}.
Json mcp_server_entry(const std::string& exe);

// "claude_desktop_config.json" in the folder "Claude" of the user's configuration folder.
std::optional<std::filesystem::path> claude_desktop_config_path();
// ".claude.json" in the home folder.
std::optional<std::filesystem::path> claude_code_config_path();

// Where the `claude` tool is looked for, in order: the absolute directories of PATH, then
// ".local/bin" and ".claude/local" in the home folder.
std::vector<std::filesystem::path> claude_cli_dirs();
std::optional<std::filesystem::path> find_claude_cli();

// True when Claude Desktop is (now) linked, false when it is not installed (no "Claude" folder).
// A configuration that exists but cannot be read, does not parse or is not an object is an error,
// and the file is left as it was.
Result<bool> link_claude_desktop();

// The error of link_claude_code when the `claude` tool is nowhere: Claude Code is not installed.
inline constexpr std::string_view claude_cli_missing = "claude CLI not found";

// Success when Claude Code is (now) linked: already registered, or `claude mcp add` succeeded.
// Each run of the tool that outlives `timeout` is killed.
Result<void> link_claude_code(std::chrono::milliseconds timeout = claude_cli_timeout);

// Reads both configurations; anything unreadable counts as not linked. Writes and runs nothing.
ClaudeLinkStatus claude_link_status();

// Links Claude Desktop, then Claude Code, and gives one status line for each, in English or French;
// a client that is not there is said to be not installed, with the missing tool named after it.
std::vector<std::string> link_claude_clients(bool english);

} // namespace tesmora::mcp
