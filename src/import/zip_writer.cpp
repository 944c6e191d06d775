/*
 * Builds a zip archive through libzip, with fixed dates, modes and compression level. Entries are
 * registered first and the archive is written in close(), so everything a source points to must
 * live until then: byte contents stay in held_, and a large file, compressed beforehand, stays
 * behind an open descriptor that libzip reads through a callback. Every entry passes through
 * add_source(), which hands the source to the archive or frees it. A writer dropped without a
 * successful close() discards its entries.
 */
#include "import/zip_writer.h"

#include "import/parallel_deflate.h"
#include "import/zip_error_text.h"

#include <zip.h>

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace tesmora::import {

namespace {

// From this size on a file is compressed on several threads before the archive takes it.
constexpr std::uintmax_t parallel_from_bytes = std::uintmax_t{2} << 20;

// The entry of a file compressed beforehand: the archive copies its stream as it stands, with the
// sizes and checksum it reports, and the entry's headers are those of a Deflate entry at the level
// below, as the archive writer makes them.
struct Precompressed
{
    DeflatedFile file;
    zip_error_t error;
};

// libzip drives this callback by command, with `state` as the Precompressed made in add_file(). A
// failure is stored in source->error and signalled by -1; libzip then fetches it with
// ZIP_SOURCE_ERROR.
zip_int64_t precompressed_source(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* source = static_cast<Precompressed*>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Each opening starts again at byte 0, wherever the descriptor was left by its last use.
        if (::lseek(source->file.fd, 0, SEEK_SET) != 0) {
            zip_error_set(&source->error, ZIP_ER_SEEK, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        for (;;) {
            const ssize_t n = ::read(source->file.fd, data, len);
            // A read interrupted by a signal is tried again instead of failing the archive. A
            // result of 0 is the end of the stream.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                zip_error_set(&source->error, ZIP_ER_READ, errno);
                return -1;
            }
            return n;
        }
    }
    // The descriptor stays open here, so the source can be opened again; it is released in
    // ZIP_SOURCE_FREE.
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                    ZIP_STAT_ENCRYPTION_METHOD;
        // `size` is the length before compression and `comp_size` the number of bytes the reads
        // deliver. Naming Deflate as the method tells libzip that the stream is already
        // compressed.
        st->size = source->file.size;
        st->comp_size = source->file.compressed;
        st->comp_method = ZIP_CM_DEFLATE;
        st->crc = source->file.crc;
        st->encryption_method = ZIP_EM_NONE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
        auto* attributes = static_cast<zip_file_attributes_t*>(data);
        attributes->valid |=
            ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->version_needed = 20;
        // Deflate's "normal" compression, as the levels from 3 to 7 are marked.
        attributes->general_purpose_bit_flags = 0;
        // The mask claims only bits 1 and 2, Deflate's option bits, and leaves the other flags to
        // libzip.
        attributes->general_purpose_bit_mask = 0x0006;
        return 0;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, len);
    // The last command: `source` is gone afterwards, so nothing may use the state once libzip has
    // freed it.
    case ZIP_SOURCE_FREE:
        ::close(source->file.fd);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// DOS dates pack years since 1980, month and day as year << 9 | month << 5 | day: 0 + 32 + 1 = 33,
// or 0x0021.
constexpr zip_uint16_t dos_date_1980_01_01 = 0x0021;
constexpr zip_uint16_t dos_time_midnight = 0;
constexpr zip_uint32_t deflate_level = 6;
// Octal: 0100000 marks a regular file and 0644 its permissions. Shifted left by 16 it fills the
// upper half of the attributes, where Unix modes are kept.
constexpr zip_uint32_t regular_file_0644 = 0100644;

} // namespace

void ZipWriter::Discard::operator()(zip* archive) const
{
    zip_discard(archive);
}

Result<ZipWriter> ZipWriter::create(const std::filesystem::path& path)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) return fail(zip_code_text(code));
    return ZipWriter(archive);
}

// Takes ownership of `source`, whatever the result. A null source means that creating it failed,
// and the archive holds the reason, so callers can pass it on unchecked.
Result<void> ZipWriter::add_source(const std::string& name, zip_source_t* source)
{
    zip_t* archive = archive_.get();
    if (source == nullptr) return fail(zip_strerror(archive));
    // Without the overwrite flag, a name already in the archive is an error and not a replacement.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A refused source still belongs to the caller. Once it is added the archive owns it, so
        // the failure below must not free it.
        zip_source_free(source);
        return fail(zip_strerror(archive));
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, deflate_level) != 0 ||
        zip_file_set_dostime(archive, i, dos_time_midnight, dos_date_1980_01_01, 0) != 0 ||
        zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, regular_file_0644 << 16) != 0) {
        return fail(zip_strerror(archive));
    }
    return {};
}

Result<void> ZipWriter::add_file(const std::string& name, const std::filesystem::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // 2 << 20 is 2097152 bytes: a file one byte shorter is left to libzip. So is a file whose size
    // cannot be read, and libzip then meets the problem itself.
    if (ec || size < parallel_from_bytes)
        return add_source(name, zip_source_file(archive_.get(), file.c_str(), 0, -1));
    auto deflated = deflate_file(file, static_cast<int>(deflate_level));
    if (!deflated) return fail(deflated.error());
    auto* state = new Precompressed{*deflated, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(archive_.get(), precompressed_source, state);
    // With no source made, the callback will never receive ZIP_SOURCE_FREE, so the descriptor and
    // state are released by hand. add_source() then reports the error from the null source.
    if (source == nullptr) {
        ::close(state->file.fd);
        zip_error_fini(&state->error);
        delete state;
    }
    return add_source(name, source);
}

Result<void> ZipWriter::add_bytes(const std::string& name, std::string bytes)
{
    // A list never moves its elements, so the address given to libzip stays good as more entries
    // are added; a vector could move them when it grows.
    const std::string& held = held_.emplace_back(std::move(bytes));
    return add_source(name, zip_source_buffer(archive_.get(), held.data(), held.size(), 0));
}

Result<void> ZipWriter::close()
{
    if (!archive_) return fail("archive déjà fermée / archive already closed");
    // After a failed zip_close the archive is still open and still owned here, so its error can be
    // read and the destructor discards it.
    if (zip_close(archive_.get()) != 0) return fail(zip_strerror(archive_.get()));
    (void)archive_.release(); // zip_close freed it
    // The contents can go only now, because zip_close was still reading them.
    held_.clear();
    return {};
}

} // namespace tesmora::import
