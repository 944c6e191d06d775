/*
 * Reads zip archives through libzip, from a path or from bytes in memory; the resulting object
 * owns the handle and, for bytes, the buffer behind it. Whole and streamed reads follow the same
 * order: describe the entry, turn away a declared size above the budget's allowance, open it, then
 * pull decompressed bytes. read() charges the budget once, after the last byte, while
 * stream_entry() opens a handle of its own on the path and leaves the counting to within_budget().
 */
#include "import/zip_archive.h"

#include "import/read_budget.h"
#include "import/zip_error_text.h"

#include <zip.h>

#include <sys/stat.h>

namespace tesmora::import {

namespace {

std::string archive_error(zip_t* archive)
{
    return zip_strerror(archive);
}

// Lets a unique_ptr close an open entry on every return path. An entry must be closed before the
// archive it belongs to.
struct FileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

void ZipArchive::Close::operator()(zip* archive) const
{
    // Opened read-only: discarding closes without writing anything.
    zip_discard(archive);
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& path)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) return fail(zip_code_text(code));
    return ZipArchive(archive);
}

Result<ZipArchive> ZipArchive::open_bytes(std::string bytes)
{
    // libzip keeps the address of these bytes, not a copy. On the heap behind a shared pointer
    // they stay put when the ZipArchive is moved, even a string short enough to live inside its
    // own object.
    auto held = std::make_shared<const std::string>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which `held` owns.
    zip_source_t* source = zip_source_buffer_create(held->data(), held->size(), 0, &error);
    if (source == nullptr) return fail(zip_error_text(error));
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // The archive takes over the source only when opening succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        return fail(zip_error_text(error));
    }
    zip_error_fini(&error);
    return ZipArchive(archive, std::move(held));
}

uint64_t ZipArchive::size() const
{
    const zip_int64_t n = zip_get_num_entries(archive_.get(), 0);
    // A negative count, libzip's answer for an error, becomes 0, so a loop over the entries simply
    // does nothing.
    return n < 0 ? 0 : static_cast<uint64_t>(n);
}

Result<ZipEntry> ZipArchive::entry(uint64_t index) const
{
    const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_GUESS);
    if (name == nullptr) return fail(archive_error(archive_.get()));
    ZipEntry entry{.name = name};
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_.get(), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX) {
        // Unix archivers keep the file mode in the upper 16 bits. 0xA1FF0000 shifted gives 0xA1FF,
        // octal 0120777, whose type bits 0120000 mean a symbolic link. Entries from other systems,
        // or without readable attributes, keep symlink = false.
        entry.symlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    }
    return entry;
}

std::optional<uint64_t> ZipArchive::find(const std::string& name) const
{
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0) return std::nullopt;
    return static_cast<uint64_t>(index);
}

Result<std::string> ZipArchive::read(uint64_t index, ReadBudget& budget) const
{
    const char* raw_name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_GUESS);
    const std::string name = raw_name != nullptr ? raw_name : "";
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), index, 0, &st) != 0) return fail(archive_error(archive_.get()));

    // The declared size is only a hint: a crafted entry may inflate far beyond it, so the reading
    // itself stops at the budget.
    const uint64_t limit = budget.allowance();
    // take() is called here for its error: this line relies on it refusing any amount above
    // allowance().
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > limit) return fail(budget.take(st.size, name).error());

    std::unique_ptr<zip_file_t, FileClose> file(zip_fopen_index(archive_.get(), index, 0));
    if (!file) return fail(archive_error(archive_.get()));

    std::string bytes;
    // The declared size has passed the limit check by now, so the reservation cannot exceed the
    // allowance.
    if ((st.valid & ZIP_STAT_SIZE) != 0) bytes.reserve(static_cast<std::size_t>(st.size));
    char chunk[65536];
    while (true) {
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0) return fail(zip_file_strerror(file.get()));
        if (n == 0) break;
        // Checked before appending, so `bytes` never grows past the limit. With a limit of 100000
        // and two full chunks, the second would make 131072 and is refused while 65536 bytes are
        // held.
        if (bytes.size() + static_cast<uint64_t>(n) > limit) {
            return fail(budget.take(bytes.size() + static_cast<uint64_t>(n), name).error());
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    // The budget is charged for the bytes really read, not the declared size, and a read that
    // libzip breaks off charges nothing.
    if (auto ok = budget.take(bytes.size(), name); !ok) return fail(ok.error());
    return bytes;
}

Result<ReadSome> ZipArchive::stream_entry(const std::filesystem::path& path, uint64_t index,
                                          ReadBudget& budget)
{
    auto archive = open(path);
    if (!archive) return fail(archive.error());
    // The raw handle stays valid when the archive is moved into `opened` below: the move passes on
    // ownership, not a new handle.
    zip_t* handle = archive->archive_.get();
    const char* raw_name = zip_get_name(handle, index, ZIP_FL_ENC_GUESS);
    // The name libzip returns belongs to the archive, so it is copied before being handed on with
    // the reader.
    std::string name = raw_name != nullptr ? raw_name : "";
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(handle, index, 0, &st) != 0) return fail(archive_error(handle));
    if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size > budget.allowance())
        return fail(budget.take(st.size, name).error());

    // The entry is closed before its archive.
    struct Open
    {
        ZipArchive archive;
        std::unique_ptr<zip_file_t, FileClose> file;
    };
    // Shared because the returned reader outlives this call: the lambda holds the pointer, and the
    // entry and archive close when its last copy goes.
    auto opened = std::make_shared<Open>(Open{.archive = std::move(*archive), .file = nullptr});
    opened->file.reset(zip_fopen_index(handle, index, 0));
    if (!opened->file) return fail(archive_error(handle));
    ReadSome source = [opened](char* into, std::size_t room) -> Result<std::size_t> {
        const zip_int64_t n = zip_fread(opened->file.get(), into, room);
        if (n < 0) return fail(zip_file_strerror(opened->file.get()));
        return static_cast<std::size_t>(n);
    };
    return within_budget(std::move(source), std::move(name), budget);
}

} // namespace tesmora::import
