#pragma once
// The seed of a test that draws at random: TESMORA_TEST_SEED when it is set, so that a failure
// replays, a fresh one otherwise. Either way it is printed with the test's name.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace tesmora::testing {

inline uint32_t test_seed()
{
    uint32_t seed = 0;
    if (const char* given = std::getenv("TESMORA_TEST_SEED"); given && *given)
        seed = static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
    else
        seed = std::random_device{}();
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("%s.%s: seed %u (TESMORA_TEST_SEED=%u replays it)\n", test ? test->test_suite_name() : "?",
                test ? test->name() : "?", seed, seed);
    std::fflush(stdout);
    return seed;
}

} // namespace tesmora::testing
