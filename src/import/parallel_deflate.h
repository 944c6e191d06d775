#pragma once
// Deflate of a large file on several threads: the file is cut into blocks, each block compressed
// on its own thread with the end of the block before it as its dictionary, and the blocks written
// in order. The result is one raw Deflate stream at the given level, as any reader inflates it; it
// compresses about as well as one thread would.

#include "error/result.h"

#include <cstdint>
#include <filesystem>

namespace tesmora::import {

struct DeflatedFile
{
    int fd = -1;             // the compressed stream, in an unnamed temporary file, read from 0
    uint64_t size = 0;       // bytes of the input
    uint64_t compressed = 0; // bytes of the stream
    uint32_t crc = 0;        // CRC-32 of the input
};

// The error is the system's or the compressor's text.
Result<DeflatedFile> deflate_file(const std::filesystem::path& file, int level);

} // namespace tesmora::import
