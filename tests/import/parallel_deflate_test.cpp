/*
 * Compresses generated text with deflate_file and through ZipWriter, then has zlib and libzip
 * confirm the results independently of the project's own archive reader. The text depends on a
 * size and a seed, so a failing case can be repeated. deflate_file hands back an open descriptor,
 * which the test reads to its end and then closes.
 */
#include "import/parallel_deflate.h"
#include "import/zip_archive.h"
#include "import/zip_writer.h"

#include "import_test_support.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <random>
#include <string>
#include <unistd.h>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Text that compresses as notes do: words from a small vocabulary, lines of varied length.
std::string note_like_text(std::size_t bytes, unsigned seed)
{
    static const char* words[] = {"réunion", "budget", "semaine", "projet", "#travail", "- [ ] appeler",
                                  "lundi",   "notes",  "été",     "idée",   "liste",    "- [x] fait"};
    // The standard fixes the numbers this generator gives for a seed. Taking remainders instead of
    // using a library distribution keeps the text the same on every platform.
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        text += words[random() % std::size(words)];
        text += random() % 9 == 0 ? '\n' : ' ';
    }
    // Cuts off what the last word overshot, possibly inside a multibyte letter, which does no harm
    // as the text is compared as bytes.
    text.resize(bytes);
    return text;
}

// Reads from the descriptor's current position, so a second call on the same one would give
// nothing.
std::string read_all(int fd)
{
    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

std::string inflate_raw(const std::string& stream)
{
    z_stream z{};
    // Negative window bits select raw Deflate, without the zlib header and trailer, which is the
    // form a zip entry holds.
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int rc = Z_OK;
    // A stream cut short ends the loop too: inflate stops returning Z_OK once it can make no
    // progress, and the check below fails.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    // Input left over would mean that a block before the last one was marked as final.
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&z);
    return out;
}

// Sizes around the blocks and the rounds of blocks the threads take (at most sixteen to a round): one Deflate
// stream that inflates to the file, its checksum and sizes right, the same bytes each time.
TEST(ParallelDeflate, GivesOneStreamOfTheFileWhateverItsSize)
{
    const unsigned seed = 7;
    SCOPED_TRACE(seed);
    TempDir dir;
    const std::size_t mib = std::size_t{1} << 20;
    // Even the empty file must give a complete stream, because inflate_raw insists on reaching its
    // end.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, mib - 1, mib, 2 * mib, 3 * mib + 12345, 17 * mib + 1}) {
        SCOPED_TRACE(size);
        const std::string text = note_like_text(size, seed);
        const fs::path file = dir.path() / "input";
        testing::write_file(file, text);
        auto deflated = deflate_file(file, 6);
        ASSERT_TRUE(deflated) << deflated.error().full();
        const std::string stream = read_all(deflated->fd);
        ::close(deflated->fd);
        EXPECT_EQ(deflated->size, size);
        EXPECT_EQ(deflated->compressed, stream.size());
        EXPECT_EQ(deflated->crc, crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()),
                                       static_cast<uInt>(size)));
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(inflate_raw(stream) == text);
        // Tiny inputs can't shrink by half: for one byte, size / 2 is 0.
        if (size > 2 * mib) {
            EXPECT_LT(stream.size(), size / 2);
        }
        auto again = deflate_file(file, 6);
        ASSERT_TRUE(again);
        EXPECT_TRUE(read_all(again->fd) == stream);
        ::close(again->fd);
    }
}

// A large entry, compressed beforehand, reads back through the archive reader (which checks its
// checksum) beside small ones, with the headers every entry has.
TEST(ParallelDeflate, ALargeEntryOfAnArchiveReadsBack)
{
    TempDir dir;
    const std::string large = note_like_text(std::size_t{9} << 20, 11);
    testing::write_file(dir.path() / "large", large);
    testing::write_file(dir.path() / "small", "petit");
    auto writer = ZipWriter::create(dir.path() / "a.zip");
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->add_file("small.txt", dir.path() / "small"));
    ASSERT_TRUE(writer->add_file("large.json", dir.path() / "large"));
    // A zip's directory stands at its end, so the archive is opened only once closing has
    // succeeded.
    ASSERT_TRUE(writer->close());

    auto archive = ZipArchive::open(dir.path() / "a.zip");
    ASSERT_TRUE(archive) << archive.error().full();
    ReadBudget budget;
    const auto index = archive->find("large.json");
    ASSERT_TRUE(index);
    auto bytes = archive->read(*index, budget);
    ASSERT_TRUE(bytes) << bytes.error().full();
    EXPECT_TRUE(*bytes == large);

    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the local headers with the directory, so an entry whose
    // two records disagree fails to open.
    zip_t* z = zip_open((dir.path() / "a.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(z, nullptr) << code;
    for (zip_uint64_t i = 0; i < 2; ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(z, i, 0, &system, &attributes);
        // The upper 16 bits hold the Unix mode, here a regular file with permissions 644; they
        // have that meaning only with the Unix system checked next.
        EXPECT_EQ(attributes >> 16, 0100644u);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    }
    // Closes the archive without writing anything back.
    zip_discard(z);
}

} // namespace
} // namespace tesmora::import
