#pragma once
// The error type of every fallible operation. An error is a message with an optional chain of
// context: `chain[0]` is the outermost message (what the toast and the command line show), the
// following entries are the causes, innermost last.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesmora {

struct Error
{
    std::vector<std::string> chain;

    Error() = default;
    explicit Error(std::string message) { chain.push_back(std::move(message)); }

    // The outermost message.
    const std::string& message() const;
    // Every message from the outermost to the innermost, joined by ": ".
    std::string full() const;
    // This error wrapped in an outer message (the outer one becomes `message()`).
    Error context(std::string outer) const&;
    Error context(std::string outer) &&;
};

template <typename T> using Result = std::expected<T, Error>;

// Shorthand for returning an error: `return fail("unknown image");`
inline std::unexpected<Error> fail(std::string message)
{
    return std::unexpected<Error>(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error error)
{
    return std::unexpected<Error>(std::move(error));
}

} // namespace tesmora
