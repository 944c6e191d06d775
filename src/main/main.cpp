// Process entry: a known first argument runs one sub-command, which ends the process with 0 on
// success or 1 on failure; anything else starts the window.
#include "main/commands.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace tesmora::cli {

int run_version(const Args&)
{
    std::printf("tesmora %s\n", TESMORA_VERSION);
    return 0;
}

namespace {

using Command = int (*)(const Args&);

// Matched exactly and case-sensitively on the whole first argument.
constexpr std::pair<std::string_view, Command> commands[] = {
    {"mcp", run_mcp},       {"sync", run_sync},           {"mode", run_mode},
    {"code", run_code},     {"rejoindre", run_rejoindre}, {"import", run_import},
    {"export", run_export}, {"exporter", run_export},     {"--version", run_version},
};

} // namespace
} // namespace tesmora::cli

int main(int argc, char** argv)
{
    using namespace tesmora::cli;
    Args args(argv + 1, argv + argc);
    if (!args.empty()) {
        for (const auto& [name, run] : commands) {
            if (args[0] == name) return run(args);
        }
    }
    return run_gui(args);
}
