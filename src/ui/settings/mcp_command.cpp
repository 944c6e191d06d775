/*
 * Turns the path of an executable into one line that a shell reads back as that path and the
 * argument after it.
 */
#include "ui/settings/mcp_command.h"

#include "platform/executable.h"

#include <algorithm>

namespace tesmora::ui::settings {

namespace {

// The unsigned parameter lets bytes of non-ASCII characters, negative in a signed char, pass the
// last test.
bool shell_safe(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+' || c == ':' || c == ',' || c == '@' || c >= 0x80;
}

std::string shell_quoted(std::string_view text)
{
    // all_of is true for empty text, so that case is tested apart and gives ''.
    if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return shell_safe(c); }))
        return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        // The path /a b/it's becomes '/a b/it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace

std::string mcp_command_text(const std::optional<std::string>& exe)
{
    if (!exe || exe->empty()) return " mcp";
    return shell_quoted(*exe) + " mcp";
}

std::string current_mcp_command()
{
    auto exe = platform::current_exe_text();
    return mcp_command_text(exe ? std::optional<std::string>(*exe) : std::nullopt);
}

} // namespace tesmora::ui::settings
