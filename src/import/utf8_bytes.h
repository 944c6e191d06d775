#pragma once
// Outside files are decoded leniently, never refused.

#include <string>
#include <string_view>

namespace tesmora::import {

// The bytes as UTF-8 text, every invalid sequence replaced by U+FFFD. Valid input is copied as is.
std::string utf8_text(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t c);

} // namespace tesmora::import
