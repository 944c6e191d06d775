/*
 * Stores a cause as one more entry at the end of an error's chain and finds it again by exact text
 * comparison.
 */
#include "error/causes.h"

#include <algorithm>
#include <array>

namespace tesmora::causes {

Error with_cause(Error error, std::string_view cause)
{
    error.chain.emplace_back(cause);
    return error;
}

bool names(const Error& error, std::string_view cause)
{
    return error.chain.size() > 1 &&
           std::find(error.chain.begin() + 1, error.chain.end(), cause) != error.chain.end();
}

std::optional<Named> named_cause(const Error& error)
{
    static constexpr std::array known{disk_full, timed_out, unreachable};
    // Starting at 1 keeps the entry above, i - 1, in range; the views returned point into `error`,
    // which must outlive them.
    for (std::size_t i = 1; i < error.chain.size(); ++i) {
        if (std::ranges::find(known, std::string_view(error.chain[i])) != known.end())
            return Named{error.chain[i], error.chain[i - 1]};
    }
    return std::nullopt;
}

} // namespace tesmora::causes
