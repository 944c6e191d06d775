#pragma once
// The pieces of the drawing view's toolbar: the colour swatches and the tool buttons.

#include "ui/kit/box.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tesmora::ui::theme {
class IconView;
}

namespace tesmora::ui::scribble {

// The six colours offered, 0xRRGGBBAA, in toolbar order: red, yellow, green, blue, white, black.
inline constexpr std::array<uint32_t, 6> SCRIBBLE_SWATCHES = {0xFF453AFF, 0xFFD60AFF, 0x30D158FF,
                                                              0x2F6BFFFF, 0xFFFFFFFF, 0x000000FF};

// A 24 px disc of one colour with a 2 px ring, white while its colour is the one drawn with.
class Swatch : public kit::Box
{
public:
    Swatch(uint32_t color, QWidget* parent = nullptr);

    uint32_t color() const { return color_; }
    void set_selected(bool selected);
    bool selected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t color_;
    bool selected_ = false;
};

// A toolbar button: the icon at 16 px and an optional 13 px label; its background and icon show
// whether it is selected.
class ToolButton : public kit::Box
{
public:
    ToolButton(std::string_view id, std::string_view icon_name, const std::optional<QString>& label,
               QWidget* parent = nullptr);

    void set_selected(bool selected);
    bool selected() const { return selected_; }

private:
    void show_selected(bool selected);

    theme::IconView* icon_;
    bool selected_ = true;
};

ToolButton* scribble_tool_button(std::string_view id, std::string_view icon_name,
                                 const std::optional<QString>& label, bool selected,
                                 QWidget* parent = nullptr);

} // namespace tesmora::ui::scribble
