#pragma once

#include <string>

namespace tesmora::store {
struct Note;
}

namespace tesmora::secrets {

// What every confirmed password is shown as once the note leaves the editor.
inline constexpr const char* password_mask = "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022";

// A copy of the note's body in which every password that detect_secrets finds and whose
// short_digest is in the note's `secrets.yes` list is replaced by password_mask.
std::string redact_note_body(const store::Note& note);

} // namespace tesmora::secrets
