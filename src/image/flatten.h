#pragma once
// The displayed copy of a photo: its original picture with the hand-drawn strokes painted in.

#include "error/result.h"
#include "records/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::image {

// Draws the strokes, in list order, over the PNG picture and returns the new PNG (8-bit RGBA, same
// size). Pure: no file, no record. A stroke without points, or with a number that is not finite,
// is skipped. Errors: "decoding PNG" (the input is no PNG) and "encoding PNG", each over the
// codec's message. Needs no window and no application object.
Result<std::string> flatten_strokes(std::string_view png, const std::vector<records::Stroke>& strokes);

} // namespace tesmora::image
