#pragma once

#include "analysis/tasks.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::secrets {

// What every confirmed password is shown as once the note leaves the editor.
inline constexpr const char* password_mask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

// A copy of `text` in which every password that detect_secrets finds in it and whose short_digest
// is in `confirmed` (a note's `secrets.yes`) is replaced by password_mask.
std::string redact_text(std::string_view text, const std::vector<std::string>& confirmed);

// The note's body so masked.
std::string redact_note_body(const records::Note& note);
// The note's own title so masked, untrimmed: a title the user typed may hold a password too.
std::string redacted_title(const records::Note& note);

// The note's display title (its trimmed title, else the first line of its body), masked.
std::string redacted_display_title(const records::Note& note);
// The first `max_chars` characters of the masked body's words, joined by one space each.
std::string redacted_preview(const records::Note& note, std::size_t max_chars);

// The task lines of `body` as every list outside the editor shows them: their texts masked, their
// line numbers those of the body (a mask never spans a line end).
std::vector<analysis::TaskLine> masked_task_lines(std::string_view body,
                                                  const std::vector<std::string>& confirmed);

} // namespace tesmora::secrets
