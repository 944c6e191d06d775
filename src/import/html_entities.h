#pragma once
// Character references and named entities of HTML text, as Evernote's notes and other HTML bodies
// write them.

#include <string>
#include <string_view>

namespace tesmora::import {

// Decodes the character references and every named entity that HTML defines, "nbsp" as a plain
// space; anything else starting with '&' is copied as written. A reference ends at the first ';'
// within the bytes that the longest name takes from its '&'.
std::string decode_html_entities(std::string_view text);

} // namespace tesmora::import
