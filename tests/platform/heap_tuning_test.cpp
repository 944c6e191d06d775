#include "platform/heap_tuning.h"

#include <gtest/gtest.h>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <memory>
#include <vector>

namespace {

// A list of notes is thousands of small texts, then dropped at once: after the tuning, what it
// freed stays in the process for the next list instead of going back to the system.
TEST(HeapTuning, FreedListsStayForTheNextOne)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "glibc's own allocator only (the sanitizers replace it)";
#else
    tesmora::platform::keep_freed_heap_for_reuse();
    constexpr std::size_t blocks = 40'000, block_bytes = 1'000;
    {
        std::vector<std::unique_ptr<char[]>> list;
        list.reserve(blocks);
        for (std::size_t i = 0; i < blocks; ++i) {
            list.push_back(std::make_unique<char[]>(block_bytes));
            list.back()[0] = 1;
        }
    }
    const struct mallinfo2 info = mallinfo2();
    EXPECT_GE(info.fordblks, blocks * block_bytes * 9 / 10)
        << "the freed list went back to the system: " << info.fordblks << " bytes kept";
#endif
}

} // namespace
