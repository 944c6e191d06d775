/*
 * Checks the triangle-filter reduction on rows with known weights, and the size calculation that
 * limits the longer side.
 */
#include "image/picture_resize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

TEST(TriangleResize, WeighsNeighboursByDistanceWithASupportWidenedByTheReduction)
{
    using tesmora::image::RgbaPixels;
    // One channel varies; a 4 x 1 row halved reads each output pixel from three or four source pixels.
    RgbaPixels row{4, 1, {0, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255, 250, 0, 0, 255}};
    // Halving widens the support to 2 source pixels. The first output centre is at 1.0 and the
    // sources at 0.5, 1.5 and 2.5, giving weights of 1 - distance / 2.
    const RgbaPixels half = tesmora::image::resize_triangle(row, 2, 1);
    ASSERT_EQ(half.data.size(), 8u);
    // Weights 0.75, 0.75, 0.25 over 0, 100, 200 (71.4) and 0.25, 0.75, 0.75 over 100, 200, 250 (207.1).
    EXPECT_EQ(half.data[0], 71);
    EXPECT_EQ(half.data[4], 207);
    EXPECT_EQ(half.data[3], 255);

    RgbaPixels flat{7, 5, std::vector<uint8_t>(7 * 5 * 4, 77)};
    const RgbaPixels small = tesmora::image::resize_triangle(flat, 3, 2);
    EXPECT_EQ(small.data, std::vector<uint8_t>(3 * 2 * 4, 77));
}

TEST(FittedSize, NeverEnlargesAndKeepsAtLeastOnePixel)
{
    EXPECT_EQ(tesmora::image::fitted_size(4000, 3000, 1568), std::make_pair(1568, 1176));
    EXPECT_EQ(tesmora::image::fitted_size(1568, 20, 1568), std::make_pair(1568, 20));
    // Scaling the height gives about 0.016, which is raised to 1.
    EXPECT_EQ(tesmora::image::fitted_size(100000, 1, 1568), std::make_pair(1568, 1));
    EXPECT_EQ(tesmora::image::fitted_size(3, 2, 1568), std::make_pair(3, 2));
}

} // namespace
