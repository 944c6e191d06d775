#pragma once
// Image lines and placeholder lines. A pasted photo lives in the body as the line
// "![capture](tesmora:<id>)"; in the editor, lines made of U+200B stand under it to leave room for
// the photo drawn over the text. The stored body never holds placeholder lines: they are added when
// a body goes into the editor and stripped whenever the editor text is read back.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesmora::ui::body {

// U+200B ZERO WIDTH SPACE in UTF-8.
inline constexpr std::string_view ZERO_WIDTH_SPACE = "\xE2\x80\x8B";

// The image id named by the line, or none: after trimming, "![", any alternative text, "](tesmora:",
// an id of ASCII hexadecimal digits and "-", and a final ")".
std::optional<std::string_view> parse_image_line(std::string_view line);

// A non-empty line made only of U+200B.
bool is_placeholder_line(std::string_view line);

// The real lines of an editor text (every line but the placeholder lines), each without U+200B.
std::vector<std::string> collect_real_lines(std::string_view text);
// The stored body of an editor text: its real lines joined with "\n".
std::string strip_placeholder_lines(std::string_view text);

// The index among all lines of the text of its real line number n (both 0-based), or none.
std::optional<std::size_t> real_line_offset(std::string_view text, std::size_t n);

using ImageSize = std::pair<uint32_t, uint32_t>;

// How many placeholder lines a photo of that size needs under its line, for the editor's measured
// width (none before the editor was measured).
uint32_t placeholder_count(ImageSize size, std::optional<float> editor_width);

// The editor text of a stored body: every image line followed by its placeholder lines, each one
// U+200B. An image whose size is unknown gets none.
std::string add_placeholder_lines(std::string_view body,
                                  const std::function<std::optional<ImageSize>(std::string_view id)>& size_of,
                                  std::optional<float> editor_width);

// The byte ranges of the image lines of a text, from the start of each line to its end without its
// line break.
std::vector<std::pair<std::size_t, std::size_t>> image_line_ranges(std::string_view text);

} // namespace tesmora::ui::body
