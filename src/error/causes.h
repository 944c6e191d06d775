#pragma once
// The few causes of a failure that the person at the window can act on. The module that recognises
// one (from a library's code, not its wording) names it in the error's chain, right beneath the
// library's own text; the window then says it in the user's words and keeps that text after them.

#include "error/result.h"

#include <optional>
#include <string_view>

namespace tesmora::causes {

inline constexpr std::string_view disk_full = "disque plein";
inline constexpr std::string_view timed_out = "délai dépassé";
inline constexpr std::string_view unreachable = "service injoignable";

// `error` with `cause` named beneath its innermost text.
Error with_cause(Error error, std::string_view cause);

// Whether `cause` is named among the error's causes (its own message is never taken for one).
bool names(const Error& error, std::string_view cause);

// The first of the causes above that the error names, and the text it was named beneath.
struct Named
{
    std::string_view cause;
    std::string_view technical;
};
std::optional<Named> named_cause(const Error& error);

} // namespace tesmora::causes
