#pragma once
// The pictures of the application icon in its two variants, dark and white, drawn once per variant
// and size and shared by every later frame.

#include <QImage>

namespace tesmora::ui::settings {

enum class IconVariant { Dark, White };

// A square picture of `size` pixels (the program uses 16, 32, 48, 64, 128, 256 and 512).
const QImage& app_icon_picture(IconVariant variant, int size);

} // namespace tesmora::ui::settings
