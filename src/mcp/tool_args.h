#pragma once
// The arguments of one tool call. A tool never rejects a call for its arguments: one that is missing
// or of the wrong JSON type simply reads as absent and the tool takes its default. Only their size
// is bounded: the arguments that name or select something (an id, a query, a hashtag, a folder)
// are refused beyond max_short_argument_bytes, and a note beyond the size a note may have.

#include "mcp/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::mcp {

inline constexpr std::size_t max_short_argument_bytes = 4096;

// The arguments that are no note text: "id", "note_id", "requete", "hashtag" and "dossier".
inline constexpr const char* short_argument_names[] = {"id", "note_id", "requete", "hashtag", "dossier"};

class ToolArgs
{
public:
    explicit ToolArgs(Json& arguments) : arguments_(arguments) {}

    // Present only as a JSON string.
    std::optional<std::string> text(const char* name) const;
    // text(name), moved out of the arguments: a note's text is not copied on its way to the store.
    // The argument reads as absent afterwards.
    std::optional<std::string> take_text(const char* name);
    // text(name) or the empty text.
    std::string text_or_empty(const char* name) const;
    // Present only as a JSON number holding a whole number from 0 to 2^64 - 1 (not 5.0, not -1).
    std::optional<uint64_t> whole_number(const char* name) const;
    // Present only as JSON true or false.
    std::optional<bool> boolean(const char* name) const;

private:
    const Json* find(const char* name) const;

    Json& arguments_;
};

} // namespace tesmora::mcp
