#pragma once
// The command that starts this executable's MCP server, as the settings screen shows it and copies
// it to the clipboard: pasted into a shell, it must run as typed.

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::ui::settings {

// `exe` followed by a blank and "mcp". A path holding anything a shell would split or expand is put
// in single quotes (an inner quote written as '\''); no path gives " mcp".
std::string mcp_command_text(const std::optional<std::string>& exe);

// The command for the running executable.
std::string current_mcp_command();

} // namespace tesmora::ui::settings
