#include "mcp/line_reader.h"

#include "analysis/unicode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tesmora::mcp {
namespace {

// A line that outgrows this is given room for the longest line at once: growing it step by step
// would hold the old copy beside the new one at each step.
constexpr std::size_t long_line_bytes = std::size_t{1} << 20;

} // namespace

Result<std::optional<Line>> LineReader::next()
{
    Line line;
    bool ended = false;
    bool any = false;
    errno = 0;
    ::flockfile(in_);
    for (int c; (c = ::getc_unlocked(in_)) != EOF;) {
        any = true;
        if (c == '\n') {
            ended = true;
            break;
        }
        // Beyond the bound the rest of the line is read and dropped, so that the next line is
        // found where it begins.
        if (line.text.size() < max_bytes_) {
            if (line.text.size() == long_line_bytes) line.text.reserve(max_bytes_);
            line.text.push_back(static_cast<char>(c));
        } else {
            line.too_long = true;
        }
    }
    const bool failed = !ended && std::ferror(in_) != 0;
    ::funlockfile(in_);
    if (failed) {
        int error = errno != 0 ? errno : EIO;
        std::clearerr(in_);
        return fail(std::string("lecture impossible / read failed: ") + std::strerror(error));
    }
    if (!any) return std::optional<Line>();
    if (line.too_long) {
        line.text.clear();
        line.text.shrink_to_fit();
        return std::optional<Line>(std::move(line));
    }
    if (ended && line.text.ends_with('\r')) line.text.pop_back();
    if (!analysis::is_valid_utf8(line.text)) return fail("stream did not contain valid UTF-8");
    return std::optional<Line>(std::move(line));
}

} // namespace tesmora::mcp
