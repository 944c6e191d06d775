#pragma once
// A body that a client read masked, edited and writes back: each mask it holds is given back the
// password it stands for, so that editing a note through the mask never loses a password nor
// stores the mask in its place.

#include "error/result.h"

#include <string>
#include <string_view>

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::secrets {

// `written` with every password_mask replaced by the stored text it stands for. Each written line
// holding masks is matched to one stored line holding masks: the same line as masked (CR before the
// line feed aside) when there is one, else the line whose text around the masks agrees best; its
// masks are taken in order, a written line with fewer masks keeping those whose surroundings agree
// best. Lines of the same masked form take the stored ones in their order, and a line written twice
// gets the same passwords twice. A mask the body held as text comes back as text. Everything else
// stays as written, line ends included; a body without a mask is given back as it came, not copied.
//
// A written line with more masks than any stored line holds stands for no stored password and fails
// the whole write, naming the line (numbered from 1, as the user reads it) and its start, with
// every password-like word in it masked, and saying what to write instead.
Result<std::string> restore_masked_passwords(const records::Note& stored, std::string written);

// The same for a title written back: its masks take the passwords of the stored title; a mask the
// stored title has no password for fails the write, naming the title.
Result<std::string> restore_masked_title(const records::Note& stored, std::string written);

} // namespace tesmora::secrets
