#pragma once
// Pictures as bytes: decoding of every common format and PNG encoding.

#include "error/result.h"

// The pictures are Qt's: the modules above hold and pass them on through this interface.
#include <QImage>

#include <string>
#include <string_view>

namespace tesmora::image {

// Decodes a picture of any format that the decoders recognise from the content (PNG, JPEG, GIF,
// WebP, BMP, TIFF, ICO, TGA, PNM...). The error is the decoder's message. Pictures whose pixels
// would take more memory than the decoder's allocation limit are refused, not decoded.
Result<QImage> decode_image(std::string_view bytes);

// Decodes PNG bytes only; any other format is an error.
Result<QImage> decode_png(std::string_view bytes);

// The PNG file of the picture, pixel format kept as far as PNG can hold it.
Result<std::string> encode_png(const QImage& picture);

// The PNG file of a picture in any format decode_image reads, as a pasted photo's original is
// kept. Errors: "unreadable image" over the decoder's message, or the encoder's.
Result<std::string> picture_as_png(std::string_view bytes);

} // namespace tesmora::image
