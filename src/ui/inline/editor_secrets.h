#pragma once
// The secrets of the editor text, found once per edit: the analysis looks for them in the stored
// body, and the inline blocks need them at their places in the editor text, which differs from
// the stored body only by the placeholder lines under its photos.

#include "secrets/detect.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tesmora::ui::inline_blocks {

// The hits found in `stored` (the stored form of `text`), moved to their places in `text`. Secrets
// are found line by line, so the hits of the editor text are those of its real lines. None when a
// real line of `text` holds a U+200B, which its stored line does not.
std::optional<std::vector<secrets::SecretHit>>
secrets_in_editor_text(std::string_view text, std::string_view stored,
                       std::vector<secrets::SecretHit> stored_hits);

} // namespace tesmora::ui::inline_blocks
