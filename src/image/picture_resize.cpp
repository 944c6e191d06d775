/*
 * Computes the reduced size of a picture and resamples its pixels with a separable triangle
 * filter. For each axis taps_for lists which source pixels feed each output pixel and how
 * strongly. resize_triangle then blends source rows into one float line by the vertical taps and
 * samples that line by the horizontal ones, rounding to bytes only at the end.
 */
#include "image/picture_resize.h"

#include <algorithm>
#include <cmath>

namespace tesmora::image {

namespace {

// The source pixels that make one output pixel along one axis, with their normalised weights.
struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

// Both sizes must be positive. Going from 4 pixels to 2, the ratio is 2 and output 0 has its
// centre at 1.0: it takes source pixels 0 to 2 with raw weights 0.75, 0.75 and 0.25, normalised to
// about 0.43, 0.43 and 0.14.
std::vector<Taps> taps_for(int source_size, int target_size)
{
    const double ratio = static_cast<double>(source_size) / target_size;
    const double scale = std::max(ratio, 1.0);
    const double support = scale; // the triangle's radius is one source pixel, widened by the reduction
    std::vector<Taps> all(static_cast<std::size_t>(target_size));
    for (int out = 0; out < target_size; ++out) {
        const double centre = (out + 0.5) * ratio;
        const int left = std::clamp(static_cast<int>(std::floor(centre - support)), 0, source_size - 1);
        // The lower bound left + 1 guarantees at least one tap, and both clamps keep the taps
        // inside the source.
        const int right = std::clamp(static_cast<int>(std::ceil(centre + support)), left + 1, source_size);
        Taps& t = all[static_cast<std::size_t>(out)];
        t.first = left;
        double sum = 0;
        for (int i = left; i < right; ++i) {
            const double w = std::max(0.0, 1.0 - std::abs((i + 0.5 - centre) / scale));
            t.weights.push_back(static_cast<float>(w));
            sum += w;
        }
        // Dividing by the sum makes the weights add up to 1, so brightness holds even at the
        // borders, where part of the triangle is cut off.
        for (float& w : t.weights)
            w = sum > 0 ? static_cast<float>(w / sum) : 0.0f;
    }
    return all;
}

uint8_t to_byte(float v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

std::pair<int, int> fitted_size(int width, int height, int max_side)
{
    if (width <= max_side && height <= max_side) return {width, height};
    // The tighter side decides: 4000 x 3000 with a limit of 1568 gives factor 0.392 and 1568 x
    // 1176.
    const double factor =
        std::min(static_cast<double>(max_side) / width, static_cast<double>(max_side) / height);
    const auto side = [&](int n) { return std::max(1, static_cast<int>(std::lround(n * factor))); };
    return {side(width), side(height)};
}

RgbaPixels resize_triangle(const RgbaPixels& source, int width, int height)
{
    RgbaPixels out{width, height, std::vector<uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    // With an empty source the result keeps the requested size and its zero bytes, that is,
    // transparent black.
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return out;
    const auto rows = taps_for(source.height, height);
    const auto cols = taps_for(source.width, width);
    const std::size_t stride = static_cast<std::size_t>(source.width) * 4;

    // One output row at a time: the source rows blended into one line, then that line sampled across.
    std::vector<float> line(stride);
    for (int y = 0; y < height; ++y) {
        // The line accumulates weighted rows, so it must be cleared for each output row.
        std::ranges::fill(line, 0.0f);
        const Taps& r = rows[static_cast<std::size_t>(y)];
        for (std::size_t k = 0; k < r.weights.size(); ++k) {
            const uint8_t* src =
                source.data.data() + static_cast<std::size_t>(r.first + static_cast<int>(k)) * stride;
            const float w = r.weights[k];
            for (std::size_t i = 0; i < stride; ++i)
                line[i] += w * src[i];
        }
        uint8_t* dst = out.data.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            const Taps& c = cols[static_cast<std::size_t>(x)];
            float px[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const float* s = line.data() + static_cast<std::size_t>(c.first + static_cast<int>(k)) * 4;
                for (int ch = 0; ch < 4; ++ch)
                    px[ch] += c.weights[k] * s[ch];
            }
            for (int ch = 0; ch < 4; ++ch)
                dst[x * 4 + ch] = to_byte(px[ch]);
        }
    }
    return out;
}

} // namespace tesmora::image
