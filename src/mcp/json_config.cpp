/*
 * Reads JSON configuration files and replaces them by way of a temporary file. A read opens the
 * path, checks that it is a regular file, takes in all its bytes, checks them as UTF-8 and parses
 * them; a missing file gives an empty result, the other failures an error. A replacement resolves
 * a link, takes over the old mode, writes, syncs and closes the temporary file, then renames it.
 * An error returned once that file exists removes it first, and the target changes by the rename
 * alone.
 */
#include "mcp/json_config.h"

#include "analysis/unicode.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::mcp {
namespace {

namespace fs = std::filesystem;

std::string file_error(const fs::path& path, int error)
{
    return path.filename().string() + " : " + std::strerror(error);
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Hands the descriptor over and leaves -1 behind, so that the destructor does not close a
    // number that may by then belong to another file.
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The whole file; none when it does not exist.
Result<std::optional<std::string>> read_whole_file(const fs::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return fail(file_error(path, errno));
    }
    struct stat info
    {
    };
    if (::fstat(fd.get(), &info) != 0) return fail(file_error(path, errno));
    // A directory can be opened for reading, so it is refused here with its own error; what is
    // neither a directory nor a regular file, such as a pipe, gives EINVAL.
    if (!S_ISREG(info.st_mode)) return fail(file_error(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(file_error(path, errno));
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return std::optional<std::string>(std::move(text));
}

Result<void> write_all(int fd, const std::string& text, const fs::path& path)
{
    std::size_t done = 0;
    // One write may take only part of the text: if it accepts 60 bytes of 100, the next turn
    // offers the 40 that start at offset 60.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(file_error(path, errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

} // namespace

Result<std::optional<Json>> read_json_config(const fs::path& path)
{
    auto text = read_whole_file(path);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<Json>();
    if (!analysis::is_valid_utf8(**text)) {
        return fail(path.filename().string() + " : pas de l'UTF-8 / not UTF-8");
    }
    // With exceptions turned off, a text that does not parse comes back as a discarded value. An
    // empty file ends there too: it is an error, not a missing file.
    Json value = Json::parse(**text, nullptr, false);
    if (value.is_discarded()) return fail(path.filename().string() + " : JSON illisible / invalid JSON");
    return std::optional<Json>(std::move(value));
}

Json read_json_file_or_empty(const fs::path& path)
{
    auto value = read_json_config(path);
    if (!value || !*value) return Json::object();
    return std::move(**value);
}

fs::path temporary_config_path(const fs::path& path)
{
    return fs::path(path).replace_extension("json.tesmora-tmp");
}

Result<void> replace_json_file(const fs::path& path, const Json& value)
{
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        auto resolved = fs::canonical(path, ec);
        if (!ec) target = resolved;
    }

    mode_t mode = 0666;
    bool keep_mode = false;
    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) == 0) {
        mode = info.st_mode & 07777;
        keep_mode = true;
    }

    const fs::path temporary = temporary_config_path(target);
    ::unlink(temporary.c_str());
    // The unlink before this clears what an interrupted run left behind; O_EXCL then makes the
    // open succeed only on a file created here.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.get() < 0) return fail(file_error(temporary, errno));

    auto abandon = [&](std::string message) -> Result<void> {
        ::close(fd.release());
        ::unlink(temporary.c_str());
        return fail(std::move(message));
    };
    // The creation mode went through the umask; the replaced file's own mode is what it keeps.
    if (keep_mode && ::fchmod(fd.get(), mode) != 0) return abandon(file_error(temporary, errno));
    if (auto written = write_all(fd.get(), pretty_json(value), temporary); !written) {
        return abandon(written.error().message());
    }
    // The bytes must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(fd.get()) != 0) return abandon(file_error(temporary, errno));
    if (::close(fd.release()) != 0) {
        ::unlink(temporary.c_str());
        return fail(file_error(temporary, errno));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved first, since unlink may change errno before the message is made.
        int error = errno;
        ::unlink(temporary.c_str());
        return fail(file_error(target, error));
    }
    return {};
}

} // namespace tesmora::mcp
