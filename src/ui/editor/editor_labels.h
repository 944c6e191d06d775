#pragma once
// The two texts of the editor's header line: where the note is filed and when it was last edited.

#include <cstdint>
#include <string>
#include <string_view>

namespace tesmora::ui::editor {

// "Aucun dossier" / "No folder"; a folder of one or two pieces as stored; a deeper one as
// "…/" and its last two pieces.
std::string folder_label(std::string_view folder);

// "modifiée 5 mars 14:03" / "edited Mar 5 14:03", with the year when it is not the current one.
std::string edited_label(int64_t modified_millis, int64_t now_millis);
// The characters that end it: a blank and the time "%H:%M".
inline constexpr int EDITED_TIME_CHARS = 6;

} // namespace tesmora::ui::editor
