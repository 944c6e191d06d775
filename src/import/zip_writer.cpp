#include "import/zip_writer.h"

#include "import/zip_error_text.h"

#include <zip.h>

namespace tesmora::import {

namespace {

constexpr zip_uint16_t dos_date_1980_01_01 = 0x0021;
constexpr zip_uint16_t dos_time_midnight = 0;
constexpr zip_uint32_t deflate_level = 6;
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

Result<void> ZipWriter::add_source(const std::string& name, zip_source_t* source)
{
    zip_t* archive = archive_.get();
    if (source == nullptr) return fail(zip_strerror(archive));
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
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
    return add_source(name, zip_source_file(archive_.get(), file.c_str(), 0, -1));
}

Result<void> ZipWriter::add_bytes(const std::string& name, std::string bytes)
{
    const std::string& held = held_.emplace_back(std::move(bytes));
    return add_source(name, zip_source_buffer(archive_.get(), held.data(), held.size(), 0));
}

Result<void> ZipWriter::close()
{
    if (!archive_) return fail("archive déjà fermée / archive already closed");
    if (zip_close(archive_.get()) != 0) return fail(zip_strerror(archive_.get()));
    (void)archive_.release(); // zip_close freed it
    held_.clear();
    return {};
}

} // namespace tesmora::import
