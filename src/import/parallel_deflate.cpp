/*
 * Compresses a file into one raw Deflate stream, round by round: a round's blocks are read in
 * turn, compressed on threads of their own, then written and added to the CRC in block order. The
 * calling thread alone touches the two files and the totals; a worker reads just its block and its
 * own copy of the dictionary. From one round to the next pass the end of the last block, the
 * running CRC and the file positions. When compressing or writing fails, the error is returned
 * once the whole round has been collected.
 */
#include "import/parallel_deflate.h"

#include "import/file_descriptor.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tesmora::import {

namespace {

// Block lengths are cast to zlib's uInt, so this must stay well within an unsigned int.
constexpr std::size_t block_bytes = std::size_t{1} << 20;
// What Deflate can refer back to: the end of the block before is all of it a block needs.
constexpr std::size_t dictionary_bytes = 32 * 1024;

Error system_error(const std::string& doing)
{
    return Error(std::strerror(errno)).context(doing);
}

// Up to `room` bytes, fewer only at the end of the file.
Result<std::size_t> read_full(int fd, char* into, std::size_t room)
{
    std::size_t got = 0;
    while (got < room) {
        const ssize_t n = ::read(fd, into + got, room - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(system_error("reading"));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

Result<void> write_full(int fd, const std::string& bytes)
{
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(system_error("writing a temporary file"));
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// One block as a piece of the stream: byte-aligned at its end (a sync flush) so that the next
// block's piece follows it, or closing the stream when it is the last.
Result<std::string> deflate_block(const std::string& block, const std::string& dictionary, bool last,
                                  int level)
{
    // The negative window bits ask for a raw stream, without zlib's header and trailer, so that
    // the pieces can simply be written end to end.
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return fail("deflate: initialisation failed");
    // A raw stream takes its dictionary before the first deflate call. It is empty for the first
    // block of the file, which has nothing before it to refer to.
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                             static_cast<uInt>(dictionary.size())) != Z_OK) {
        deflateEnd(&stream);
        return fail("deflate: dictionary refused");
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(block.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    stream.avail_in = static_cast<uInt>(block.size());
    std::size_t written = 0;
    for (;;) {
        // The first size is an estimate: when the output is full it doubles, and deflate goes on
        // at `written`. Z_BUF_ERROR means only that this call could make no progress, so it does
        // not end the loop as a failure.
        if (written == out.size()) out.resize(out.size() * 2);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream.avail_out = static_cast<uInt>(out.size() - written);
        const int rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        written = out.size() - stream.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            deflateEnd(&stream);
            return fail("deflate: compression failed");
        }
        // A sync flush is complete once it leaves room in the output.
        if (!last && stream.avail_in == 0 && stream.avail_out > 0) break;
    }
    deflateEnd(&stream);
    out.resize(written);
    return out;
}

} // namespace

Result<DeflatedFile> deflate_file(const std::filesystem::path& file, int level)
{
    FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) return fail(system_error("reading " + file.string()));
    auto temporary = unnamed_temporary_file("a temporary file");
    if (!temporary) return fail(temporary.error());
    FileDescriptor out = std::move(*temporary);

    struct stat st
    {
    };
    if (::fstat(in.get(), &st) != 0) return fail(system_error("reading " + file.string()));
    const auto size = static_cast<uint64_t>(st.st_size);
    // An empty file is one empty last block.
    const uint64_t block_count = std::max<uint64_t>(1, (size + block_bytes - 1) / block_bytes);

    // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives one
    // thread.
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    // Blocks read ahead of the writing: every thread has one to compress while the one before is
    // written, and no more are held.
    const uint64_t per_round = threads * 2;
    DeflatedFile result;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::string dictionary;
    // At most 8 * 2 = 16 blocks, so 16 MiB of input held at a time; the strings are reused by each
    // round.
    std::vector<std::string> blocks(per_round);
    for (uint64_t first = 0; first < block_count; first += per_round) {
        const auto round = static_cast<std::size_t>(std::min(per_round, block_count - first));
        for (std::size_t k = 0; k < round; ++k) {
            const bool last = first + k + 1 == block_count;
            // For a file of 2.5 MiB, blocks 0 and 1 are full and block 2 takes size - 2 MiB = 0.5
            // MiB. A file of exactly 2 MiB has two full blocks, and an empty one a single block of
            // 0 bytes.
            const std::size_t expected =
                last ? static_cast<std::size_t>(size - (first + k) * block_bytes) : block_bytes;
            blocks[k].resize(expected);
            auto got = read_full(in.get(), blocks[k].data(), expected);
            if (!got) return fail(got.error().context("reading " + file.string()));
            // Fewer bytes than fstat announced: the file was cut short since, and the block sizes
            // no longer hold.
            if (*got != expected) return fail(file.string() + ": changed while it was read");
        }
        std::vector<std::future<Result<std::string>>> pieces;
        pieces.reserve(round);
        for (std::size_t k = 0; k < round; ++k) {
            // This round's reading has overwritten the blocks of the round before, so the first
            // block takes its dictionary from the tail saved at the end of that round.
            const std::string& before = k == 0 ? dictionary : blocks[k - 1];
            std::string dict =
                before.size() > dictionary_bytes ? before.substr(before.size() - dictionary_bytes) : before;
            const bool last = first + k + 1 == block_count;
            pieces.push_back(
                std::async(std::launch::async, [&blocks, k, dict = std::move(dict), last, level] {
                    return deflate_block(blocks[k], dict, last, level);
                }));
        }
        // Every piece is waited for before anything returns: the threads read the blocks.
        std::optional<Error> failed;
        for (std::size_t k = 0; k < round; ++k) {
            // Waiting in index order, not in order of completion, keeps the pieces in the order of
            // the file; the CRC, chained over the uncompressed blocks, depends on the same order.
            auto piece = pieces[k].get();
            if (failed) continue;
            if (!piece) {
                failed = std::move(piece.error());
                continue;
            }
            crc = crc32(crc, reinterpret_cast<const Bytef*>(blocks[k].data()),
                        static_cast<uInt>(blocks[k].size()));
            result.size += blocks[k].size();
            result.compressed += piece->size();
            if (auto wrote = write_full(out.get(), *piece); !wrote) failed = std::move(wrote.error());
        }
        if (failed) return fail(std::move(*failed));
        const std::string& tail = blocks[round - 1];
        dictionary = tail.size() > dictionary_bytes ? tail.substr(tail.size() - dictionary_bytes) : tail;
    }
    // Writing left the offset at the end of the stream; the descriptor is handed over ready to be
    // read from its start.
    if (::lseek(out.get(), 0, SEEK_SET) != 0) return fail(system_error("reading a temporary file"));
    result.crc = static_cast<uint32_t>(crc);
    // From here the descriptor is the caller's to close.
    result.fd = out.release();
    return result;
}

} // namespace tesmora::import
