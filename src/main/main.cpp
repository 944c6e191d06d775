// Process entry: a known first argument runs one sub-command, which ends the process with 0 on
// success or 1 on failure; anything else starts the window.
//
// The executable is a small launcher. `tesmora mcp`, which every assistant starts and then waits
// on for its first answer, and `--version` run here, with only the libraries they need; every
// other command, the window included, lives in the program library beside the executable, which is
// loaded for it (program.cpp): loading Qt's widgets, the picture codecs, sync and import is most of
// what a start costs before main.
#include "main/commands.h"
#include "platform/heap_tuning.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace tesmora::main {

int run_version(const Args&)
{
    std::printf("tesmora %s\n", TESMORA_VERSION);
    return 0;
}

} // namespace tesmora::main

int main(int argc, char** argv)
{
    using namespace tesmora::main;
    tesmora::platform::keep_freed_heap_for_reuse();
    tesmora::platform::share_heaps_between_threads();
    if (argc > 1) {
        const std::string_view command = argv[1];
        // Matched exactly and case-sensitively on the whole first argument.
        if (command == "mcp") {
            tesmora::platform::reserve_heap_in_large_pages(std::size_t{64} << 20);
            // After the reserve (made of a block the heap holds), which stays the heap's free top.
            tesmora::platform::bound_kept_heap(std::size_t{4} << 20, std::size_t{64} << 20);
            return run_mcp(Args(argv + 1, argv + argc));
        }
        if (command == "--version") return run_version(Args(argv + 1, argv + argc));
    }
    // Not for the two above: an assistant waits on `mcp`'s first answer, and running again would
    // load its libraries twice; its tools read the notes without holding them all.
    tesmora::platform::ask_for_large_heap_pages("/proc/self/exe", argv);
    return run_program(argc, argv);
}
