/*
 * Sorts an error from asking the model into a kind and words it in French or English.
 * api_failure_of looks first for a named cause, then for a status at the start of the outermost
 * message. api_failure_text builds on that kind and reads the status again for its sentence. Both
 * rely on the exact "API {status} :" form: with another wording, a refused key would count as
 * other.
 */
#include "remember/api_failure.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>

namespace tesmora::remember {

namespace {

// The status of a message "API {status} : {text}", as the client writes an error reply.
std::optional<int> reply_status(std::string_view message)
{
    constexpr std::string_view prefix = "API ";
    if (!message.starts_with(prefix)) return std::nullopt;
    message.remove_prefix(prefix.size());
    int status = 0;
    // Parsing stops at the first character that is not a digit: "API 529 : busy" gives 529, while
    // "API 529" gives none for want of " :".
    const auto [end, ec] = std::from_chars(message.data(), message.data() + message.size(), status);
    if (ec != std::errc() || end == message.data() || std::string_view(end).substr(0, 2) != " :")
        return std::nullopt;
    return status;
}

} // namespace

ApiFailure api_failure_of(const Error& error)
{
    if (causes::names(error, timed_out_cause)) return ApiFailure::timed_out;
    if (causes::names(error, unreachable_cause)) return ApiFailure::no_network;
    // An error with an empty chain is read as empty text, which has no status and so ends as
    // other.
    const auto status = reply_status(error.chain.empty() ? std::string_view() : error.message());
    if (!status) return ApiFailure::other;
    if (*status == 401 || *status == 403) return ApiFailure::key_refused;
    if (*status == 429 || *status >= 500) return ApiFailure::overloaded;
    return ApiFailure::other;
}

std::string api_failure_text(const Error& error, bool english)
{
    const std::string_view message = error.chain.empty() ? std::string_view() : error.message();
    // The 0 never reaches a sentence, because the two kinds that print the status arise only when
    // one was read.
    const auto status = reply_status(message).value_or(0);
    switch (api_failure_of(error)) {
    case ApiFailure::no_network:
        return english ? "No network: Claude cannot be reached" : "Pas de réseau : Claude est injoignable";
    case ApiFailure::timed_out:
        return english ? "Claude did not answer in time" : "Claude n'a pas répondu à temps";
    case ApiFailure::key_refused:
        return english ? fmt::format("Claude refused the API key (error {})", status)
                       : fmt::format("Claude a refusé la clé API (erreur {})", status);
    case ApiFailure::overloaded:
        return english ? fmt::format("Claude is overloaded, try again later (error {})", status)
                       : fmt::format("Claude est surchargé, réessaie plus tard (erreur {})", status);
    case ApiFailure::other:
        break;
    }
    return english ? fmt::format("Claude could not answer: {}", message)
                   : fmt::format("Claude n'a pas pu répondre : {}", message);
}

} // namespace tesmora::remember
