/*
 * Checks that a Result carries either a value or an Error, and that each context call wraps the
 * error in an outer message.
 */
#include "error/result.h"

#include <gtest/gtest.h>

namespace {

tesmora::Result<int> parse_positive(int v)
{
    if (v <= 0) return tesmora::fail("not positive");
    return v;
}

TEST(Error, OutermostMessageIsTheLastContextAdded)
{
    auto r = parse_positive(-1);
    ASSERT_FALSE(r.has_value());
    tesmora::Error e = r.error().context("reading the count").context("import failed");
    EXPECT_EQ(e.message(), "import failed");
    // The full text runs from the last context added down to the first cause.
    EXPECT_EQ(e.full(), "import failed: reading the count: not positive");
    EXPECT_EQ(parse_positive(3).value(), 3);
    EXPECT_EQ(tesmora::Error().message(), "");
}

} // namespace
