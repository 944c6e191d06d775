/*
 * Drives two command-line tools, systemctl and tailscale, to take a device out of server mode and
 * to find the name it is reached by. Both go through run_tool, which finds the program, runs it
 * under a time limit and puts its name on any error. Leaving server mode treats tool failures as
 * harmless and reports only the store's result, while the host name lookup moves on to its next
 * source when one yields nothing.
 */
#include "sync/server_mode.h"

#include "analysis/unicode.h"
#include "platform/child_process.h"
#include "platform/search_path.h"
#include "platform/utf8_text.h"
#include "store/store.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tesmora::sync {

namespace fs = std::filesystem;

namespace {

// Serves both as the argument to systemctl and as the file name under systemd/user, so the two
// must stay the same text.
constexpr std::string_view unit_name = "tesmora-serveur.service";
// Both tools answer at once; the bound only keeps a hung tool from holding the command.
constexpr std::chrono::seconds tool_timeout{30};

Result<platform::ChildOutcome> run_tool(std::string_view name, const std::vector<std::string>& args)
{
    auto program = platform::find_program(name);
    if (!program) return fail(Error("programme introuvable").context(std::string(name)));
    auto outcome = platform::run_child_process(*program, args, tool_timeout);
    if (!outcome) return fail(outcome.error().context(std::string(name)));
    return outcome;
}

std::optional<fs::path> user_config_dir()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) return fs::path(xdg);
    if (const char* home = std::getenv("HOME")) return fs::path(home) / ".config";
    return std::nullopt;
}

} // namespace

Result<std::string> run_systemctl_user(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"--user"};
    all.insert(all.end(), args.begin(), args.end());
    auto outcome = run_tool("systemctl", all);
    if (!outcome) return fail(outcome.error());
    return std::string(analysis::trim(platform::utf8_lossy(outcome->out)));
}

// The steps depend on their order: the unit is disabled and stopped while its file still exists,
// the file is removed, and only then does daemon-reload make systemd forget it. The setting is
// written last, whatever happened before.
Result<void> leave_server_mode(store::Store& store)
{
    // Leaving is undoing whatever of the server mode is there: a unit that is not installed, or a
    // systemd that is not running, has nothing to stop, and the mode stored is what counts.
    (void)run_systemctl_user({"disable", "--now", std::string(unit_name)});
    if (auto config = user_config_dir()) {
        // The error_code overload keeps a failed removal from throwing, which would skip the
        // reload and the setting.
        std::error_code ignored;
        fs::remove(*config / "systemd" / "user" / unit_name, ignored);
    }
    (void)run_systemctl_user({"daemon-reload"});
    return store.meta_set("sync_mode", "client");
}

std::optional<std::string> tailscale_dns_name(std::string_view status_json)
{
    auto report = nlohmann::json::parse(status_json, nullptr, false);
    if (report.is_discarded() || !report.is_object()) return std::nullopt;
    auto self = report.find("Self");
    if (self == report.end() || !self->is_object()) return std::nullopt;
    auto name = self->find("DNSName");
    if (name == self->end() || !name->is_string()) return std::nullopt;
    std::string text = name->get<std::string>();
    // DNS names may be written with a closing root dot: "box.example.ts.net." becomes
    // "box.example.ts.net", and a text of dots alone ends up empty and counts as no name.
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

std::string server_host_name()
{
    // A tool that is not installed, a report that is not JSON and a report without a name all fall
    // through to /etc/hostname.
    if (auto outcome = run_tool("tailscale", {"status", "--json"})) {
        if (auto name = tailscale_dns_name(outcome->out)) return *name;
    }
    std::ifstream file("/etc/hostname", std::ios::binary);
    if (!file) return {};
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file normally ends with a newline, which must not become part of the name.
    return std::string(analysis::trim(text));
}

} // namespace tesmora::sync
