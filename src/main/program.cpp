// The program library's entry: every command but `mcp` and `--version`, which the launcher runs
// itself, and the window for any other first argument or none.
#include "main/commands.h"

#include <string_view>
#include <utility>

namespace tesmora::main {

namespace {

using Command = int (*)(const Args&);

// Matched exactly and case-sensitively on the whole first argument.
constexpr std::pair<std::string_view, Command> commands[] = {
    {"sync", run_sync},     {"mode", run_mode},     {"code", run_code},       {"rejoindre", run_rejoindre},
    {"import", run_import}, {"export", run_export}, {"exporter", run_export},
};

} // namespace
} // namespace tesmora::main

extern "C" __attribute__((visibility("default"))) const char* tesmora_program_build()
{
    return TESMORA_BUILD_STAMP;
}

extern "C" __attribute__((visibility("default"))) int tesmora_program_main(int argc, char** argv)
{
    using namespace tesmora::main;
    Args args(argv + 1, argv + argc);
    if (!args.empty()) {
        for (const auto& [name, run] : commands) {
            if (args[0] == name) return run(args);
        }
    }
    return run_gui(args);
}
