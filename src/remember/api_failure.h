#pragma once
// What went wrong when the model was asked, as the person at the window is told it: the kind of
// failure read from the Messages API client's error, and one sentence in the interface language.

#include "error/causes.h"
#include "error/result.h"

#include <string>
#include <string_view>

namespace tesmora::remember {

enum class ApiFailure {
    no_network,  // the service could not be reached: no route, no name, connection refused, TLS
    timed_out,   // the exchange took longer than its time limit
    key_refused, // the service refused the key (status 401 or 403)
    overloaded,  // the service is busy or failing (status 429 or 5xx, 529 among them)
    other,       // anything else: an unreadable answer, a store error, a refused address
};

// The causes that call_messages_api puts beneath the HTTP client's own description of a failure
// below HTTP, so that the kind does not depend on that description's wording.
inline constexpr std::string_view unreachable_cause = causes::unreachable;
inline constexpr std::string_view timed_out_cause = causes::timed_out;

ApiFailure api_failure_of(const Error& error);

// "Pas de réseau : Claude est injoignable" / "No network: Claude cannot be reached" and the
// like; a refused key or a busy service names the status, any other failure ends with the error's
// own message. Never holds more of the error than its outermost message.
std::string api_failure_text(const Error& error, bool english);

} // namespace tesmora::remember
