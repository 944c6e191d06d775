/*
 * Stores the colours as plain RGB numbers and serves them as HSL QColor objects from a table built
 * on first use. Palette itself holds no data, so its copies all read that same table.
 */
#include "ui/theme/palette.h"

#include <array>
#include <cassert>
#include <cstdint>

namespace tesmora::ui::theme {

namespace {

constexpr std::array<uint32_t, PALETTE_SIZE> rgb_entries = {
    0x1C1C1E, 0x1C1C1E, 0x252527, 0x000000, 0x2C2C2E, 0x333336, 0x3A3A3C, 0x2E2E30, 0x333335, 0x2C2C2E,
    0xFFFFFF, 0xC7C7CC, 0x8E8E93, 0xA0A0A5, 0xA0A0A5, 0x2F6BFF, 0xF08A6C, 0xFF453A, 0x30D158, 0xFF9F0A,
};

const std::array<QColor, PALETTE_SIZE>& table()
{
    // A function-local static is initialised exactly once, also when two threads race to it.
    static const std::array<QColor, PALETTE_SIZE> colors = [] {
        std::array<QColor, PALETTE_SIZE> out;
        for (std::size_t i = 0; i < PALETTE_SIZE; ++i)
            out[i] = QColor::fromRgb(rgb_entries[i]).toHsl();
        return out;
    }();
    return colors;
}

} // namespace

const QColor& Palette::operator[](std::size_t entry) const
{
    assert(entry < PALETTE_SIZE);
    // Where assert is compiled out, an entry of 20 or more reads entry 0 instead of running past
    // the array.
    return table()[entry < PALETTE_SIZE ? entry : 0];
}

QColor with_alpha(const QColor& color, double alpha)
{
    QColor out = color.toHsl();
    // Alpha is clamped, so 1.4 becomes 1 and -0.2 becomes 0.
    out.setAlphaF(static_cast<float>(alpha < 0 ? 0 : alpha > 1 ? 1 : alpha));
    return out;
}

QColor grey(double lightness, double alpha)
{
    return QColor::fromHslF(0.0f, 0.0f, static_cast<float>(lightness), static_cast<float>(alpha));
}

} // namespace tesmora::ui::theme
