#pragma once
// The application's 20 colours, read by entry number everywhere a screen is drawn.

#include <QColor>

#include <cstddef>

namespace tesmora::ui::theme {

inline constexpr std::size_t PALETTE_SIZE = 20;

// A read-only table: the colours are converted to hue, saturation and lightness once, on the first
// read from any thread, and never change afterwards.
struct Palette
{
    const QColor& operator[](std::size_t entry) const;
    static constexpr std::size_t size() { return PALETTE_SIZE; }
};

inline constexpr Palette PALETTE{};

// The colour with its hue, saturation and lightness kept and its alpha replaced (0 to 1).
QColor with_alpha(const QColor& color, double alpha);

} // namespace tesmora::ui::theme
