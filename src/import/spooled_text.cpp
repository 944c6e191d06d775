/*
 * Copies a stream into an unnamed temporary file through a 1 MiB buffer, then maps the file so
 * that its text reads as one string view. The object owns both the descriptor and the mapping, and
 * views from text() last only as long as it does. The reader reports its progress through
 * release_before(), which gives pages back in large steps.
 */
#include "import/spooled_text.h"

#include "import/file_descriptor.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tesmora::import {

namespace {

Error system_error(const char* doing)
{
    return Error(std::strerror(errno)).context(doing);
}

// Every byte, however many calls that takes.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

// Freed pages are read back at whole pages: only what lies far enough behind is given back, in
// steps large enough that the calls cost nothing beside the reading.
constexpr std::size_t release_step = std::size_t{1} << 20;

} // namespace

Result<SpooledText> SpooledText::from(const ReadSome& source)
{
    auto temporary = unnamed_temporary_file("a temporary file");
    if (!temporary) return fail(temporary.error());
    // Owned by hand from here until the constructor takes it, so each failure below must close it.
    const int fd = temporary->release();

    std::size_t size = 0;
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        auto got = source(buffer.data(), buffer.size());
        if (!got) {
            ::close(fd);
            return fail(got.error());
        }
        if (*got == 0) break;
        if (!write_all(fd, buffer.data(), *got)) {
            // The error is built before close(), which may change errno.
            Error error = system_error("writing a temporary file");
            ::close(fd);
            return fail(std::move(error));
        }
        size += *got;
    }
    void* map = nullptr;
    // mmap refuses a length of zero, so an empty text has no mapping and text() returns an empty
    // view.
    if (size > 0) {
        map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map == MAP_FAILED) {
            Error error = system_error("mapping a temporary file");
            ::close(fd);
            return fail(std::move(error));
        }
        (void)::madvise(map, size, MADV_SEQUENTIAL);
    }
    return SpooledText(fd, map, size);
}

// The source is left with no descriptor and no mapping, so its destructor releases nothing a
// second time.
SpooledText::SpooledText(SpooledText&& other) noexcept
    : fd_(other.fd_), map_(other.map_), size_(other.size_), released_(other.released_)
{
    other.fd_ = -1;
    other.map_ = nullptr;
    other.size_ = 0;
}

SpooledText::~SpooledText()
{
    if (map_ != nullptr) ::munmap(map_, size_);
    if (fd_ >= 0) ::close(fd_);
}

std::string_view SpooledText::text() const
{
    return map_ == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(map_), size_);
}

void SpooledText::release_before(std::size_t offset)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down to a whole page. With pages of 4096 bytes, offset 1,050,000 gives 256 pages, or
    // 1,048,576 bytes: just enough for a first release. Offset 1,048,575 gives 255 pages, and
    // nothing happens yet.
    const std::size_t end = std::min(offset, size_) / page * page;
    if (map_ == nullptr || end < released_ + release_step) return;
    // Advice only: pages it does not give back stay mapped, as they were.
    (void)::madvise(static_cast<char*>(map_) + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

} // namespace tesmora::import
