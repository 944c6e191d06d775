#include "platform/heap_tuning.h"

#include <gtest/gtest.h>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// A list of notes is thousands of small texts, then dropped at once: after the tuning, what it
// freed stays in the process for the next list instead of going back to the system, up to the list
// of 100,000 notes of a kilobyte and their ids and titles (150 MB). In a child each, so that every
// list starts from a heap of its own and the other tests keep the allocator as it was.
TEST(HeapTuning, FreedListsStayForTheNextOne)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers replace it)";
#else
    struct Case
    {
        const char* what;
        std::size_t blocks;
        std::size_t block_bytes;
    };
    const Case cases[] = {
        {"40,000 notes", 40'000, 1'000},
        {"100,000 notes with their ids and titles", 300'000, 500},
    };
    for (const Case& c : cases) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            tesmora::platform::keep_freed_heap_for_reuse();
            {
                std::vector<std::unique_ptr<char[]>> list;
                list.reserve(c.blocks);
                for (std::size_t i = 0; i < c.blocks; ++i) {
                    list.push_back(std::make_unique<char[]>(c.block_bytes));
                    list.back()[0] = 1;
                }
            }
            const struct mallinfo2 info = mallinfo2();
            std::printf("%zu bytes kept\n", info.fordblks);
            std::fflush(stdout);
            _exit(info.fordblks >= c.blocks * c.block_bytes * 9 / 10 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what
                                          << ": the freed list went back to the system (see the "
                                             "child's line)";
    }
#endif
}

// Many threads allocating at once share at most one heap per core (and the first one's), however
// many there are. In a child, so that the other tests keep the allocator as it was.
TEST(HeapTuning, ThreadsShareAtMostOneHeapPerCore)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers replace it)";
#else
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tesmora::platform::share_heaps_between_threads();
        // Each thread holds its block until all have one: none can take another's heap as freed.
        std::barrier all(static_cast<std::ptrdiff_t>(4 * cores));
        std::vector<std::thread> threads;
        for (unsigned t = 0; t < 4 * cores; ++t) {
            threads.emplace_back([&all] {
                auto block = std::make_unique<char[]>(4096);
                block[0] = 1;
                all.arrive_and_wait();
            });
        }
        for (auto& thread : threads)
            thread.join();
        char* text = nullptr;
        std::size_t size = 0;
        FILE* report = open_memstream(&text, &size);
        malloc_info(0, report);
        std::fclose(report);
        std::size_t heaps = 0;
        for (std::string_view rest(text, size); rest.find("<heap nr=") != std::string_view::npos;) {
            ++heaps;
            rest.remove_prefix(rest.find("<heap nr=") + 1);
        }
        std::free(text);
        _exit(heaps >= 2 && heaps <= cores + 1 ? 0 : static_cast<int>(std::min<std::size_t>(heaps, 250)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "heaps in use: " << WEXITSTATUS(status) << ", cores: " << cores;
#endif
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
bool kernel_gives_large_pages_when_asked()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

// The bytes of this process's heap whose mapping asks for large pages ("hg" in its flags).
std::size_t heap_bytes_asking_for_large_pages()
{
    std::ifstream smaps("/proc/self/smaps");
    std::size_t asking = 0, size = 0;
    bool in_heap = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            in_heap = line.ends_with("[heap]");
            size = to - from;
        } else if (in_heap && line.starts_with("VmFlags:") &&
                   (line + " ").find(" hg ") != std::string::npos) {
            asking += size;
        }
    }
    return asking;
}
#endif

// A server's reserve: the heap grows at once by it and asks for large pages for it, and what is
// allocated next comes from it. In a child, so that the other tests keep the heap as it was.
TEST(HeapTuning, TheReserveOfAServerAsksForLargePages)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers replace it)";
#else
    if (!kernel_gives_large_pages_when_asked())
        GTEST_SKIP() << "the kernel does not give large pages on request";
    constexpr std::size_t reserve = std::size_t{64} << 20;
    const pid_t child = fork();
    if (child == 0) {
        tesmora::platform::keep_freed_heap_for_reuse();
        const std::size_t before = heap_bytes_asking_for_large_pages();
        tesmora::platform::reserve_heap_in_large_pages(reserve);
        const std::size_t after = heap_bytes_asking_for_large_pages();
        // The blocks of a first request (rows, texts) land in the reserve: the heap does not grow.
        const void* top = sbrk(0);
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 20'000; ++i) {
            blocks.push_back(std::make_unique<char[]>(1'000));
            blocks.back()[0] = 1;
        }
        const bool grew = sbrk(0) != top;
        std::printf("%zu %zu %d\n", before, after, grew ? 1 : 0);
        std::fflush(stdout);
        _exit(after >= before + reserve / 2 && !grew ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the reserve did not ask for large pages, or was not used (see the "
                                         "child's line: heap bytes asking before, after, whether it grew)";
#endif
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
struct Environment
{
    const char* tunables; // GLIBC_TUNABLES, or nullptr for none
    const char* before;   // the second run's mark, or nullptr for none
    bool asked = true;    // TESMORA_LARGE_PAGES=1
};

// Runs ask_for_large_heap_pages in a child with this environment and /usr/bin/env as the program
// to run again, and gives what the child printed: env's listing when it ran again, or "returned"
// and the two variables when it did not.
std::string run_in_child(const Environment& environment)
{
    std::array<int, 2> pipe_ends{};
    if (pipe(pipe_ends.data()) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        if (environment.tunables)
            setenv("GLIBC_TUNABLES", environment.tunables, 1);
        else
            unsetenv("GLIBC_TUNABLES");
        if (environment.before)
            setenv("TESMORA_GLIBC_TUNABLES_BEFORE", environment.before, 1);
        else
            unsetenv("TESMORA_GLIBC_TUNABLES_BEFORE");
        if (environment.asked)
            setenv("TESMORA_LARGE_PAGES", "1", 1);
        else
            unsetenv("TESMORA_LARGE_PAGES");
        std::array<char*, 2> argv{const_cast<char*>("env"), nullptr};
        tesmora::platform::ask_for_large_heap_pages("/usr/bin/env", argv.data());
        const char* tunables = std::getenv("GLIBC_TUNABLES");
        const char* before = std::getenv("TESMORA_GLIBC_TUNABLES_BEFORE");
        std::printf("returned\nGLIBC_TUNABLES=%s\nTESMORA_GLIBC_TUNABLES_BEFORE=%s\n",
                    tunables ? tunables : "(none)", before ? before : "(none)");
        std::fflush(stdout);
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string printed;
    std::array<char, 4096> buffer{};
    for (ssize_t n = 0; (n = read(pipe_ends[0], buffer.data(), buffer.size())) > 0;)
        printed.append(buffer.data(), static_cast<std::size_t>(n));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return printed;
}

bool has_line(const std::string& printed, const std::string& line)
{
    return ("\n" + printed).find("\n" + line + "\n") != std::string::npos;
}
#endif

// Asked for, the first run starts itself again with the allocator's large-page tunable; the second
// puts the user's GLIBC_TUNABLES back, so what the program starts sees what the user set.
TEST(HeapTuning, TheProgramRunsAgainAskingForLargePagesAndPutsTheTunablesBack)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers replace it)";
#else
    if (!kernel_gives_large_pages_when_asked())
        GTEST_SKIP() << "the kernel does not give large pages on request";

    struct Case
    {
        const char* what;
        Environment environment;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"not asked for: no second run",
         {nullptr, nullptr, false},
         {"returned", "GLIBC_TUNABLES=(none)", "TESMORA_GLIBC_TUNABLES_BEFORE=(none)"}},
        {"nothing set: runs again",
         {nullptr, nullptr},
         {"GLIBC_TUNABLES=glibc.malloc.hugetlb=1", "TESMORA_GLIBC_TUNABLES_BEFORE=-"}},
        {"the user's tunables: kept, the large pages after them",
         {"glibc.malloc.arena_max=2", nullptr},
         {"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1",
          "TESMORA_GLIBC_TUNABLES_BEFORE=glibc.malloc.arena_max=2"}},
        {"the user chose the large pages: no second run",
         {"glibc.malloc.hugetlb=0", nullptr},
         {"returned", "GLIBC_TUNABLES=glibc.malloc.hugetlb=0", "TESMORA_GLIBC_TUNABLES_BEFORE=(none)"}},
        {"the second run, nothing set before",
         {"glibc.malloc.hugetlb=1", "-", false},
         {"returned", "GLIBC_TUNABLES=(none)", "TESMORA_GLIBC_TUNABLES_BEFORE=(none)"}},
        {"the second run, the user's tunables before",
         {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "glibc.malloc.arena_max=2"},
         {"returned", "GLIBC_TUNABLES=glibc.malloc.arena_max=2", "TESMORA_GLIBC_TUNABLES_BEFORE=(none)"}},
    };
    for (const Case& c : cases) {
        const std::string printed = run_in_child(c.environment);
        for (const std::string& expected : c.lines)
            EXPECT_TRUE(has_line(printed, expected)) << c.what << ": no line " << expected << " in\n"
                                                     << printed;
        if (c.lines.front() != "returned") {
            EXPECT_FALSE(has_line(printed, "returned")) << c.what;
        }
    }
#endif
}

} // namespace
