#include "import/read_budget.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tesmora::import {

Result<void> ReadBudget::take(uint64_t size, std::string_view name)
{
    if (size > limits_.file_bytes) {
        refused_ = true;
        return fail(fmt::format("{} : fichier trop grand (plus de {} octets) / file too large", name,
                                limits_.file_bytes));
    }
    if (size > limits_.total_bytes - used_) {
        refused_ = true;
        return fail(
            fmt::format("import trop grand (plus de {} octets) / import too large", limits_.total_bytes));
    }
    used_ += size;
    return {};
}

uint64_t ReadBudget::allowance() const
{
    return std::min(limits_.file_bytes, limits_.total_bytes - used_);
}

namespace {

struct Fd
{
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, ReadBudget& budget)
{
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return fail(std::strerror(errno));
    struct stat st
    {
    };
    if (::fstat(file.fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("pas un fichier ordinaire / not a regular file");

    const std::string name = path.filename().string();
    const uint64_t limit = budget.allowance();
    const auto declared = static_cast<uint64_t>(st.st_size);
    if (declared > limit) return fail(budget.take(declared, name).error());

    std::string bytes(static_cast<std::size_t>(declared), '\0');
    std::size_t filled = 0;
    char chunk[65536];
    while (true) {
        // Into the string while the declared size lasts; a file that grows goes through the chunk.
        char* into = filled < bytes.size() ? bytes.data() + filled : chunk;
        const std::size_t room = filled < bytes.size() ? bytes.size() - filled : sizeof chunk;
        const ssize_t n = ::read(file.fd, into, room);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (n == 0) break;
        if (into == chunk) {
            if (filled + static_cast<uint64_t>(n) > limit) return fail(budget.take(filled + n, name).error());
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    if (auto ok = budget.take(filled, name); !ok) return fail(ok.error());
    return bytes;
}

} // namespace tesmora::import
