#pragma once
// The sub-commands of the executable. Each takes the whole argument list without the program name
// (args[0] is the sub-command's own name) and returns the process's exit code.

#include <string>
#include <vector>

namespace tesmora::main {

using Args = std::vector<std::string>;

int run_version(const Args& args);
int run_mcp(const Args& args);

// The program library beside the executable: every other command, run there.
inline constexpr const char* program_library_name = "libtesmora-program.so";
inline constexpr const char* program_entry_name = "tesmora_program_main";
using ProgramEntry = int (*)(int argc, char** argv);
// The library names the build it comes from (TESMORA_BUILD_STAMP, made when the build is
// configured); the launcher runs only a library of its own build.
inline constexpr const char* program_build_name = "tesmora_program_build";
using ProgramBuild = const char* (*)();
// Loads the library and runs the command of argv (the whole argument vector) in it.
int run_program(int argc, char** argv);

// In the program library:
// The window, for any other first argument or none.
int run_gui(const Args& args);
int run_sync(const Args& args);
int run_mode(const Args& args);
int run_code(const Args& args);
int run_rejoindre(const Args& args);

// Imports every following path; 1 when any of them failed.
int run_import(const Args& args);
// `export` and `exporter`: the export archive at the given path or a dated name.
int run_export(const Args& args);

} // namespace tesmora::main
