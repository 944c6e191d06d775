#pragma once
// The arguments of one tool call. A tool never rejects a call for its arguments: one that is missing
// or of the wrong JSON type simply reads as absent and the tool takes its default.

#include "mcp/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::mcp {

class ToolArgs
{
public:
    explicit ToolArgs(const Json& arguments) : arguments_(arguments) {}

    // Present only as a JSON string.
    std::optional<std::string> text(const char* name) const;
    // text(name) or the empty text.
    std::string text_or_empty(const char* name) const;
    // Present only as a JSON number holding a whole number from 0 to 2^64 - 1 (not 5.0, not -1).
    std::optional<uint64_t> whole_number(const char* name) const;
    // Present only as JSON true or false.
    std::optional<bool> boolean(const char* name) const;

private:
    const Json* find(const char* name) const;

    const Json& arguments_;
};

} // namespace tesmora::mcp
