#pragma once
// The application's 20 colours, read by entry number everywhere a screen is drawn.

#include <QColor>

#include <cstddef>

namespace tesmora::ui::theme {

inline constexpr std::size_t PALETTE_SIZE = 20;

// A read-only table: the colours are converted to hue, saturation and lightness once, on the first
// read from any thread, and never change afterwards. Screens read the entries by their role; the
// roles keep the entry numbers, so that entries of equal value (0 and 1, 4 and 9, 13 and 14) stay
// apart.
struct Palette
{
    const QColor& operator[](std::size_t entry) const;
    static constexpr std::size_t size() { return PALETTE_SIZE; }

    // 0 is never drawn; 1 the root view, rail and drawing view; 2 the list column, tab strip and
    // photo viewer; 4 cards, rows, chips and banners; 5 panels; 6 controls; 7 their hover;
    // 8 lines and borders; 9 the editor pane; 10 main text and icons; 11 secondary and 12 muted
    // text; 13 the dim labels of note rows and 14 dim icons; 15 the accent; 16 to 19 the signal
    // colours. The focus ring of every control is drawn in the accent; over a control filled with the
    // accent, in the main text colour.
    const QColor& spare_surface() const { return (*this)[0]; }
    const QColor& darkest_surface() const { return (*this)[1]; }
    const QColor& column_surface() const { return (*this)[2]; }
    const QColor& black() const { return (*this)[3]; }
    const QColor& card_surface() const { return (*this)[4]; }
    const QColor& panel_surface() const { return (*this)[5]; }
    const QColor& control() const { return (*this)[6]; }
    const QColor& hover() const { return (*this)[7]; }
    const QColor& line() const { return (*this)[8]; }
    const QColor& editor_surface() const { return (*this)[9]; }
    const QColor& text() const { return (*this)[10]; }
    const QColor& secondary_text() const { return (*this)[11]; }
    const QColor& muted_text() const { return (*this)[12]; }
    const QColor& dim_label() const { return (*this)[13]; }
    const QColor& dim_icon() const { return (*this)[14]; }
    const QColor& accent() const { return (*this)[15]; }
    const QColor& orange() const { return (*this)[16]; }
    const QColor& red() const { return (*this)[17]; }
    const QColor& green() const { return (*this)[18]; }
    const QColor& amber() const { return (*this)[19]; }
    const QColor& focus_ring() const { return accent(); }
    // The ring's colour over a control of this fill: one that shows against it.
    const QColor& focus_ring_over(const QColor& fill) const
    {
        return fill.rgb() == focus_ring().rgb() ? text() : focus_ring();
    }
};

inline constexpr Palette PALETTE{};

// The colour with its hue, saturation and lightness kept and its alpha replaced (0 to 1).
QColor with_alpha(const QColor& color, double alpha);

// A grey of the given lightness and alpha (both 0 to 1), for glows, glosses and shadows.
QColor grey(double lightness, double alpha);

} // namespace tesmora::ui::theme
