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

// `std::expected` with an error that cannot be dropped by accident: a result that is ignored is a
// compiler warning (an error in the CI build). A drop that is right says so with `(void)` and a
// comment.
template <typename T> class [[nodiscard]] Result : public std::expected<T, Error>
{
public:
    using Base = std::expected<T, Error>;
    using Base::Base;
    Result() = default;
    // What the monadic operations of `std::expected` give back.
    Result(Base value) : Base(std::move(value)) {}
};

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
