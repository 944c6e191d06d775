#pragma once
// The size of the window at start: 1320 x 840, or what TESMORA_SIZE gives as "{width}x{height}".

#include <QSizeF>

#include <optional>
#include <string_view>

namespace tesmora::ui::shell {

inline constexpr QSizeF DEFAULT_WINDOW_SIZE{1320, 840};

// The size for a TESMORA_SIZE value (none: the variable is not set). The value is cut at its first
// "x"; each side must read whole as a decimal number. A value that does not read, or a side that is
// not finite, zero or negative, gives the default size.
QSizeF window_size(std::optional<std::string_view> value);

} // namespace tesmora::ui::shell
