#pragma once
// Reading the text of one HTML tag (what stands between '<' and '>'): its name, its attributes and
// the properties of its inline style.

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::import {

// The leading run of letters, digits and '-' of a tag's text (after any leading '/').
std::string_view html_tag_name(std::string_view tag_text);

// The value of the attribute of that name (ASCII case ignored), its references decoded; none when
// the tag does not carry it. An attribute without a value has the empty one.
std::optional<std::string> html_attribute(std::string_view tag_text, std::string_view name);

// The value of a property of an inline style ("a: 1; --b:x"), trimmed; none when the style does
// not set it. Property names are compared ignoring ASCII case.
std::optional<std::string_view> style_property(std::string_view style, std::string_view property);

// Whether the style sets the property to "true" (ASCII case ignored).
bool style_flag(std::string_view style, std::string_view property);

} // namespace tesmora::import
