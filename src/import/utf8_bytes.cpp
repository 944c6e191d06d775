/*
 * Turns outside bytes into UTF-8 text: a validity check picks the plain copy, and only bytes that
 * fail it go through the lossy decoder.
 */
#include "import/utf8_bytes.h"

#include "analysis/unicode.h"
#include "platform/utf8_text.h"

namespace tesmora::import {

std::string utf8_text(std::string_view bytes)
{
    if (analysis::is_valid_utf8(bytes)) return std::string(bytes);
    return platform::utf8_lossy(bytes);
}

} // namespace tesmora::import
