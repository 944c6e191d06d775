#pragma once
// Running another program to completion: started from an argument vector (never through a shell),
// its standard input empty, its standard output and error captured, and killed when it takes longer
// than its time-out, so that a hanging program never holds the caller for ever.

#include "error/result.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tesmora::platform {

struct ChildOutcome
{
    // The exit status when the program ended by itself, -1 when a signal ended it.
    int exit_code = -1;
    // The signal that ended it, 0 when it exited.
    int signal = 0;
    std::string out;
    std::string err;

    bool succeeded() const { return signal == 0 && exit_code == 0; }
};

// Each captured stream keeps at most this many bytes; the rest is read and dropped so that a chatty
// program cannot block on a full pipe nor fill the memory.
inline constexpr std::size_t max_captured_bytes = 8 * 1024 * 1024;

// Runs `program` (an absolute path) with `args` (without the program itself) and waits for it.
// Fails when the program cannot be started or has not ended after `timeout`; it is then killed
// together with any process it started. Signals that the caller ignores (SIGPIPE) are reset to
// their defaults in the child.
Result<ChildOutcome> run_child_process(const std::filesystem::path& program,
                                       const std::vector<std::string>& args,
                                       std::chrono::milliseconds timeout);

} // namespace tesmora::platform
