/*
 * Reads and extends an error's chain of messages, outermost first.
 */
#include "error/result.h"

namespace tesmora {

const std::string& Error::message() const
{
    static const std::string empty;
    return chain.empty() ? empty : chain.front();
}

std::string Error::full() const
{
    std::string out;
    for (const auto& part : chain) {
        if (!out.empty()) out += ": ";
        out += part;
    }
    return out;
}

Error Error::context(std::string outer) const&
{
    Error e = *this;
    // The move makes this call pick the && overload; a plain `e.context` would pick this one again
    // and recurse without end.
    return std::move(e).context(std::move(outer));
}

Error Error::context(std::string outer) &&
{
    chain.insert(chain.begin(), std::move(outer));
    return std::move(*this);
}

} // namespace tesmora
