#pragma once
// Outside files are decoded leniently, never refused.

#include <string>
#include <string_view>

namespace tesmora::import {

// The bytes as UTF-8 text, every invalid sequence replaced by U+FFFD. Valid input is copied as is.
std::string utf8_text(std::string_view bytes);

} // namespace tesmora::import
