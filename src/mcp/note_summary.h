#pragma once
// How a note is shown to the assistant. Every text taken from the body comes from the redacted body,
// so that no confirmed password leaves the store through a list, a preview or a derived title.

#include "mcp/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::mcp {

// {id, titre, dossier, hashtags, epinglee, modifiee, cree, apercu}.
Json note_summary_json(const records::Note& note);

// The redacted body's words joined by single spaces, cut to 160 characters.
std::string note_preview(const records::Note& note);

// A hashtag filter as the tools take it: every leading "#" removed, then lower-cased. It may become
// empty, which matches no note.
std::string hashtag_filter(std::string_view text);

// Whether the hashtags of a body (lower-cased, without "#") hold the tag.
bool body_has_hashtag(std::string_view body, std::string_view tag);

} // namespace tesmora::mcp
