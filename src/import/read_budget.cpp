/*
 * Reads files whole or piece by piece while holding one import to its limits. Both ways open the
 * file through the same check, which refuses a declared size past the budget, then count the bytes
 * that really come, since a file can grow after it was opened. The budget is charged once per
 * file, when its end is reached; until then the reader compares its running total with the
 * allowance noted at its start. Where a limit is passed, the error is made by calling take(),
 * which also marks the budget as refused.
 */
#include "import/read_budget.h"

#include "import/file_descriptor.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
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
    // Compared with what is left rather than by adding, so that a huge `size` cannot wrap round.
    // The subtraction cannot either: used_ grows only after this test, so it never passes
    // total_bytes.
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

struct OpenedFile
{
    // Shared because std::function needs a callable that can be copied: copies of a reader use the
    // same descriptor.
    std::shared_ptr<FileDescriptor> file;
    uint64_t declared = 0;
};

// Opens a regular file, refused when its declared size is already past the budget.
Result<OpenedFile> open_regular_file(const std::filesystem::path& path, ReadBudget& budget)
{
    // Non-blocking, so that opening a named pipe cannot wait for a writer.
    auto file = std::make_shared<FileDescriptor>(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file->get() < 0) return fail(std::strerror(errno));
    struct stat st
    {
    };
    if (::fstat(file->get(), &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail("pas un fichier ordinaire / not a regular file");
    const auto declared = static_cast<uint64_t>(st.st_size);
    // take() is sure to fail here, as the size is above the allowance; it is called for its
    // message and for the refused mark.
    if (declared > budget.allowance()) return fail(budget.take(declared, path.filename().string()).error());
    return OpenedFile{.file = std::move(file), .declared = declared};
}

Result<std::size_t> read_some(int fd, char* into, std::size_t room)
{
    while (true) {
        const ssize_t n = ::read(fd, into, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return fail(std::strerror(errno));
    }
}

} // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, ReadBudget& budget)
{
    auto opened = open_regular_file(path, budget);
    if (!opened) return fail(opened.error());
    const std::string name = path.filename().string();
    const uint64_t limit = budget.allowance();

    std::string bytes(static_cast<std::size_t>(opened->declared), '\0');
    std::size_t filled = 0;
    char chunk[65536];
    while (true) {
        // Into the string while the declared size lasts; a file that grows goes through the chunk.
        char* into = filled < bytes.size() ? bytes.data() + filled : chunk;
        const std::size_t room = filled < bytes.size() ? bytes.size() - filled : sizeof chunk;
        auto n = read_some(opened->file->get(), into, room);
        if (!n) return fail(n.error());
        if (*n == 0) break;
        if (into == chunk) {
            // Only this branch needs the test: the declared size was already found to be within
            // the allowance.
            if (filled + *n > limit) return fail(budget.take(filled + *n, name).error());
            bytes.append(chunk, *n);
        }
        filled += *n;
    }
    // A file that shrank after it was opened leaves zero bytes at the end of the string; they are
    // cut off here.
    bytes.resize(filled);
    if (auto ok = budget.take(filled, name); !ok) return fail(ok.error());
    return bytes;
}

// The reader keeps a reference to the budget, which must outlive it and its copies.
ReadSome within_budget(ReadSome source, std::string name, ReadBudget& budget)
{
    return [source = std::move(source), name = std::move(name), &budget, limit = budget.allowance(),
            total = uint64_t{0}, ended = false](char* into, std::size_t room) mutable -> Result<std::size_t> {
        if (ended) return std::size_t{0};
        auto n = source(into, room);
        if (!n) return n;
        if (*n == 0) {
            ended = true;
            // Other reads may have used the budget since this one began, so the charge can still
            // be refused at the end. `ended` is set first, so a later call returns 0 without
            // charging twice.
            if (auto ok = budget.take(total, name); !ok) return fail(ok.error());
            return std::size_t{0};
        }
        if (total + *n > limit) return fail(budget.take(total + *n, name).error());
        total += *n;
        return n;
    };
}

Result<ReadSome> stream_regular_file(const std::filesystem::path& path, ReadBudget& budget)
{
    auto opened = open_regular_file(path, budget);
    if (!opened) return fail(opened.error());
    ReadSome source = [file = std::move(opened->file)](char* into, std::size_t room) {
        return read_some(file->get(), into, room);
    };
    return within_budget(std::move(source), path.filename().string(), budget);
}

} // namespace tesmora::import
