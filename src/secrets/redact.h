#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::secrets {

// What every confirmed password is shown as once the note leaves the editor.
inline constexpr const char* password_mask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

// A copy of the note's body in which every password that detect_secrets finds and whose
// short_digest is in the note's `secrets.yes` list is replaced by password_mask.
std::string redact_note_body(const records::Note& note);

// The note's display title (its trimmed title, else the first line of its body) taken from the
// masked body.
std::string redacted_display_title(const records::Note& note);
// The first `max_chars` characters of the masked body's words, joined by one space each.
std::string redacted_preview(const records::Note& note, std::size_t max_chars);

} // namespace tesmora::secrets
