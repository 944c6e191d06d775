#pragma once
// Shrinking a photo before it is sent to the model: the size rule and a triangle-filter resampler
// over plain 8-bit RGBA pixels (straight alpha, rows top to bottom, no padding).

#include <cstdint>
#include <utility>
#include <vector>

namespace tesmora::image {

struct RgbaPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> data; // width * height * 4 bytes
};

// The size that fits inside max_side x max_side with the aspect ratio kept, each side rounded to
// the nearest pixel (halves away from zero) and at least 1; a picture that already fits keeps its
// size (nothing is enlarged).
std::pair<int, int> fitted_size(int width, int height, int max_side);

// Resamples with a triangle (bilinear) filter whose support widens with the reduction, so that
// every source pixel counts when a picture is shrunk by a large factor.
RgbaPixels resize_triangle(const RgbaPixels& source, int width, int height);

} // namespace tesmora::image
