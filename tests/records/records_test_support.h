#pragma once
// Helpers shared by the record JSON tests.

#include "error/result.h"

#include <regex>
#include <string>

namespace tesmora::records::testing {

// The error message of a failed result, "" for a success.
template <typename T> std::string message_of(const Result<T>& result)
{
    return result ? std::string() : result.error().message();
}

// The message without the reader's trailing " at line {} column {}".
inline std::string without_position(const std::string& message)
{
    static const std::regex position(" at line [0-9]+ column [0-9]+$");
    return std::regex_replace(message, position, "");
}

inline bool has_position(const std::string& message)
{
    static const std::regex position(".* at line [0-9]+ column [0-9]+$");
    return std::regex_match(message, position);
}

} // namespace tesmora::records::testing
