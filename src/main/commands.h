#pragma once
// The sub-commands of the executable. Each takes the whole argument list without the program name
// (args[0] is the sub-command's own name) and returns the process's exit code.

#include <string>
#include <vector>

namespace tesmora::cli {

using Args = std::vector<std::string>;

int run_version(const Args& args);
// The window, for any other first argument or none.
int run_gui(const Args& args);
int run_sync(const Args& args);
int run_mode(const Args& args);
int run_code(const Args& args);
int run_rejoindre(const Args& args);
int run_mcp(const Args& args);

// Imports every following path; 1 when any of them failed.
int run_import(const Args& args);
// `export` and `exporter`: the export archive at the given path or a dated name.
int run_export(const Args& args);

} // namespace tesmora::cli
