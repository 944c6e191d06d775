/*
 * Reads or writes a file in one go and turns a failure into an error with the system's message,
 * the action and the path. Both functions take the reason from errno, so the error has to be built
 * before another call can change it.
 */
#include "store/store_files.h"

#include "error/causes.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::store {

namespace {

Error file_error(const char* what, const std::filesystem::path& path)
{
    const int code = errno;
    Error error(std::strerror(code));
    if (code == ENOSPC) error = causes::with_cause(std::move(error), causes::disk_full);
    return std::move(error).context(std::string(what) + " " + path.string());
}

} // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path)
{
    // Cleared so that a failed open cannot report a code left by an earlier call.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(file_error("reading", path));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(file_error("reading", path));
    return bytes;
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes)
{
    // Owner only, whatever the umask, as the database: a file of an older install too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail(file_error("writing", path));
    bool written = ::fchmod(fd, 0600) == 0;
    // One write may take only part: of 10 bytes, if 4 are taken, the next turn offers 6 from
    // offset 4.
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // Built before close, which may overwrite errno.
    const Error error = file_error("writing", path);
    if (::close(fd) != 0 && written) return fail(file_error("writing", path));
    if (!written) return fail(error);
    return {};
}

} // namespace tesmora::store
