// Sorted chunks hold what a multiset holds through insertions, removals and whole sequences taken,
// across the sizes where chunks split and empty ones go.
#include "../support/test_seed.h"
#include "remember/sorted_chunks.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Values compared by their first member alone, so that equivalent values that differ are kept in
// the order they came in, and a removal takes one of them.
using Value = std::pair<int, int>;
struct ByKey
{
    bool operator()(const Value& a, const Value& b) const { return a.first < b.first; }
};

TEST(SortedChunks, HoldsWhatAMultisetHolds)
{
    std::mt19937 rng(tesmora::testing::test_seed());
    tesmora::remember::SortedChunks<Value, ByKey> chunks;
    std::multiset<Value, ByKey> expected;
    const auto same = [&] {
        ASSERT_EQ(chunks.size(), expected.size());
        ASSERT_EQ(chunks.empty(), expected.empty());
        EXPECT_TRUE(std::equal(chunks.begin(), chunks.end(), expected.begin(), expected.end()));
        // The last value before a key and the first from it, at chunks' ends and past every value.
        for (const int key : {-1, 0, static_cast<int>(rng() % 1200), static_cast<int>(rng() % 1200), 1200}) {
            const auto in_front = [&](const Value& value) { return value.first < key; };
            const auto from = expected.lower_bound({key, 0});
            const Value* last = chunks.last_of(in_front);
            const Value* first = chunks.first_past(in_front);
            EXPECT_EQ(last ? std::optional(*last) : std::nullopt,
                      from == expected.begin() ? std::nullopt : std::optional(*std::prev(from)))
                << key;
            EXPECT_EQ(first ? std::optional(*first) : std::nullopt,
                      from == expected.end() ? std::nullopt : std::optional(*from))
                << key;
        }
    };
    std::vector<Value> sorted;
    for (int i = 0; i < 3000; ++i)
        sorted.emplace_back(i / 3, i);
    chunks.assign(sorted);
    expected.insert(sorted.begin(), sorted.end());
    same();
    int serial = 3000;
    for (int round = 0; round < 40; ++round) {
        const bool growing = round % 8 < 5;
        for (int op = 0; op < 500; ++op) {
            const int key = static_cast<int>(rng() % 1200);
            if (growing || rng() % 4 == 0) {
                chunks.insert({key, serial});
                expected.insert({key, serial});
                ++serial;
            } else if (rng() % 3 == 0 && !expected.empty()) {
                ASSERT_EQ(chunks.front(), *expected.begin());
                chunks.pop_front();
                expected.erase(expected.begin());
            } else {
                // The first of the equivalent values goes.
                const auto it = expected.lower_bound({key, 0});
                const bool held = it != expected.end() && it->first == key;
                EXPECT_EQ(chunks.erase({key, 0}), held);
                if (held) expected.erase(it);
            }
        }
        same();
    }
    while (!expected.empty()) {
        chunks.erase(*expected.begin());
        expected.erase(expected.begin());
    }
    same();
    chunks.insert({1, 1});
    expected.insert({1, 1});
    same();
}

} // namespace
