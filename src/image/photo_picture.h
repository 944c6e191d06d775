#pragma once
// The picture as the photo-words request sends it: decoded from any common format, shrunk to fit
// inside 1568 x 1568 when larger, written as PNG.

#include "error/result.h"

#include <string>
#include <string_view>

namespace tesmora::image {

inline constexpr int photo_max_side = 1568;

// The PNG bytes; the error is the codec's when the bytes are no picture or cannot be encoded.
Result<std::string> photo_png_for_model(std::string_view image_bytes);

} // namespace tesmora::image
