// Loading the program library that sits beside the executable, and running a command in it.
#include "main/commands.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <dlfcn.h>
#include <unistd.h>

namespace tesmora::main {

int run_program(int argc, char** argv)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "tesmora : %s\n", std::strerror(errno));
        return 1;
    }
    self[length] = '\0';
    const std::filesystem::path library = std::filesystem::path(self).parent_path() / program_library_name;
    // Its own copies of the core stay its own: nothing of it replaces the launcher's.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "tesmora : %s\n", ::dlerror());
        return 1;
    }
    // A library left from another build (an older install, a copy from elsewhere) would run with
    // other structures and other rules for the same store: it is refused, by name.
    auto* build = reinterpret_cast<ProgramBuild>(::dlsym(handle, program_build_name));
    if (!build || std::strcmp(build(), TESMORA_BUILD_STAMP) != 0) {
        std::fprintf(stderr,
                     "tesmora : %s ne vient pas de la même compilation que ce programme / does not come "
                     "from the same build as this program (%s, attendu / expected %s)\n",
                     library.c_str(), build ? build() : "?", TESMORA_BUILD_STAMP);
        return 1;
    }
    auto* run = reinterpret_cast<ProgramEntry>(::dlsym(handle, program_entry_name));
    if (!run) {
        std::fprintf(stderr, "tesmora : %s\n", ::dlerror());
        return 1;
    }
    return run(argc, argv);
}

} // namespace tesmora::main
