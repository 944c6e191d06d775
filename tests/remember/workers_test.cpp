// The workers that the whole reading and the deadline list share their work among: every piece runs
// once, pieces run side by side when helpers are free, and a for_each finishes when every helper is
// busy elsewhere or when it is asked from inside a piece.
#include "remember/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace {

using tesmora::remember::Workers;

TEST(Workers, RunsEveryPieceOnce)
{
    for (const std::size_t helpers : {0u, 1u, 3u, 7u}) {
        SCOPED_TRACE(helpers);
        Workers workers(helpers);
        for (const std::size_t count : {0u, 1u, 2u, 5u, 1000u}) {
            std::vector<std::atomic<int>> runs(count);
            workers.for_each(count, [&](std::size_t i) { runs[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
        }
    }
}

TEST(Workers, PiecesThatWaitForEachOtherMeetOnTheCallerAndAHelper)
{
    Workers workers(1);
    std::atomic<int> arrived{0};
    workers.for_each(2, [&](std::size_t) {
        arrived.fetch_add(1);
        arrived.notify_all();
        for (int seen = arrived.load(); seen < 2; seen = arrived.load())
            arrived.wait(seen);
    });
    EXPECT_EQ(arrived.load(), 2);
}

// The one helper is held by another thread's pieces: a for_each asked meanwhile is done by its
// caller alone.
TEST(Workers, ACallerDoesEveryPieceWhileTheHelpersAreBusy)
{
    Workers workers(1);
    std::atomic<int> inside{0};
    std::atomic<bool> release{false};
    std::jthread holder([&] {
        workers.for_each(2, [&](std::size_t) {
            inside.fetch_add(1);
            inside.notify_all();
            while (!release.load())
                release.wait(false);
        });
    });
    for (int seen = inside.load(); seen < 2; seen = inside.load())
        inside.wait(seen);

    std::atomic<int> done{0};
    workers.for_each(50, [&](std::size_t) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 50);
    release = true;
    release.notify_all();
}

// Pieces that share their own work out among the same workers, three deep, from two threads at once.
TEST(Workers, NestedForEachesFinishWithEveryHelperTaken)
{
    for (const std::size_t helpers : {1u, 2u, 7u}) {
        SCOPED_TRACE(helpers);
        Workers workers(helpers);
        std::atomic<int> leaves{0};
        const auto nest = [&] {
            workers.for_each(4, [&](std::size_t) {
                workers.for_each(3, [&](std::size_t) {
                    workers.together([&] { leaves.fetch_add(1); }, [&] { leaves.fetch_add(1); });
                });
            });
        };
        {
            std::jthread other(nest);
            nest();
        }
        EXPECT_EQ(leaves.load(), 2 * 2 * 4 * 3);
    }
}

} // namespace
