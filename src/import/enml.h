#pragma once
// Evernote's note markup (ENML, an HTML dialect) to the plain Markdown-like text of a note body.
// A forgiving walk over the tags, not an HTML parser: unknown tags are dropped, their text kept.

#include <string>
#include <string_view>

namespace tesmora::import {

// The body text of one note's ENML. Never fails.
std::string enml_to_markdown(std::string_view enml);

// The leading run of letters, digits and '-' of a tag's text (after any leading '/').
std::string_view html_tag_name(std::string_view tag_text);

// Decodes the character references and the entities lt, gt, amp, quot, apos and nbsp (as a plain
// space); anything else starting with '&' is copied as written.
std::string decode_html_entities(std::string_view text);

} // namespace tesmora::import
