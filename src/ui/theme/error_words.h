#pragma once
// A failure as the person at the window is told it: when the error names a cause they can act on
// (a full disk, a peer that does not answer), that cause in the interface language, with the
// library's own text kept after it in brackets; otherwise the error's own message.

#include "error/result.h"

#include <string>

namespace tesmora::ui::theme {

std::string error_words(const Error& error);

} // namespace tesmora::ui::theme
