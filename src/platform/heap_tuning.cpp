#include "platform/heap_tuning.h"

// <malloc.h> also brings the C library's <features.h>, which says whether this is glibc: the test
// below must come after it, or it never holds and the tuning silently does nothing.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace tesmora::platform {

void keep_freed_heap_for_reuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Above the largest list: the list of 100,000 notes of about a kilobyte is 150 MB with its
    // texts, and at a bound of 128 MB each list given back was faulted in again by the next.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

void bound_kept_heap(std::size_t block_bytes, std::size_t kept_bytes)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(block_bytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept_bytes));
#endif
}

void share_heaps_between_threads()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
#endif
}

void give_freed_heap_back()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    (void)malloc_trim(0); // answers only whether any memory went back
#endif
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// glibc's own pad of a growth of the heap.
constexpr int default_top_pad = 128 << 10;

bool kernel_gives_large_pages_when_asked()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

// GLIBC_TUNABLES as it was before the second run, or this text alone when it was not set.
constexpr const char* tunables_before = "TESMORA_GLIBC_TUNABLES_BEFORE";
constexpr const char* none = "-";
constexpr const char* large_pages = "glibc.malloc.hugetlb=1";

void put_tunables_back(const char* before)
{
    if (std::string(before) == none)
        unsetenv("GLIBC_TUNABLES");
    else
        setenv("GLIBC_TUNABLES", before, 1);
    unsetenv(tunables_before);
}

} // namespace

void reserve_heap_in_large_pages(std::size_t bytes)
{
    if (!kernel_gives_large_pages_when_asked()) return;
    constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
    // A block the heap's free top cannot hold (and below the threshold of blocks mapped on their
    // own) makes the heap grow by it and the pad; freed, it stays the top (under the trim threshold
    // that keep_freed_heap_for_reuse sets), and the pad is put back so that later growths are as
    // glibc makes them.
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    void* block = std::malloc(bytes / 4);
    mallopt(M_TOP_PAD, default_top_pad);
    if (block == nullptr) return;
    const auto low = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    auto* const top = static_cast<char*>(sbrk(0));
    const auto high = reinterpret_cast<std::uintptr_t>(top);
    const std::uintptr_t from = (low + large_page - 1) & ~(large_page - 1);
    const std::uintptr_t to = high & ~(large_page - 1);
    // Advice: a kernel that refuses it leaves ordinary pages.
    if (to > from) (void)madvise(top - (high - from), to - from, MADV_HUGEPAGE);
}

void ask_for_large_heap_pages(const char* executable, char** argv)
{
    if (const char* before = std::getenv(tunables_before)) {
        put_tunables_back(before);
        return;
    }
    // Only when asked: the second run costs every start tens of milliseconds and shows debuggers
    // two programs, and it pays only when whole lists of about 100,000 notes are read.
    const char* asked = std::getenv("TESMORA_LARGE_PAGES");
    if (asked == nullptr || std::string(asked) != "1") return;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const std::string current = tunables ? tunables : "";
    if (current.find("glibc.malloc.hugetlb") != std::string::npos) return;
    if (!kernel_gives_large_pages_when_asked()) return;
    const std::string before = tunables ? current : none;
    setenv(tunables_before, before.c_str(), 1);
    setenv("GLIBC_TUNABLES", (current.empty() ? large_pages : current + ":" + large_pages).c_str(), 1);
    execv(executable, argv);
    put_tunables_back(before.c_str());
}
#else
void reserve_heap_in_large_pages(std::size_t) {}
void ask_for_large_heap_pages(const char*, char**) {}
#endif

} // namespace tesmora::platform
