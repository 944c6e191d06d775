#pragma once
// Base64 with the standard alphabet and "=" padding, as records, payloads and the export carry
// pictures and sealed blobs. Reading is strict: the padding must be
// canonical and the unused low bits of the last symbol zero, so that one text has one meaning.

#include "error/result.h"

#include <string>
#include <string_view>

namespace tesmora::records {

std::string base64_encode(std::string_view bytes);
Result<std::string> base64_decode(std::string_view text);

} // namespace tesmora::records
