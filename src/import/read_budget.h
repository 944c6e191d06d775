#pragma once
// Bounds on what one import reads. Most candidate files are held whole, so an archive that inflates
// without end, a device file or a huge stray file must stop with an error instead; a file read as a
// stream counts against the same limits as it goes.

#include "error/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tesmora::import {

struct ReadLimits
{
    // Far above any real export: an Evernote notebook with attachments, a Takeout archive.
    uint64_t file_bytes = uint64_t{1} << 30;  // one file or archive entry
    uint64_t total_bytes = uint64_t{4} << 30; // everything one import reads
};

// The bytes still allowed to one import.
class ReadBudget
{
public:
    explicit ReadBudget(ReadLimits limits = {}) : limits_(limits) {}

    // Fails when `size` bytes more would pass a limit; `name` says what was being read.
    Result<void> take(uint64_t size, std::string_view name);
    // The most one more read may return before take() refuses it.
    uint64_t allowance() const;
    // Whether take() has refused a read: the import has reached its limits and stops, whereas an
    // entry that cannot be read for itself (damaged, encrypted) leaves the others to be read.
    bool refused() const { return refused_; }

private:
    ReadLimits limits_;
    uint64_t used_ = 0;
    bool refused_ = false;
};

// Reads a regular file whole; anything else (folder, device, pipe) is refused without being read.
// The error is the system's text.
Result<std::string> read_regular_file(const std::filesystem::path& path, ReadBudget& budget);

// Bytes read piece by piece: fills at most `room` bytes at `into` and says how many, 0 at the end.
using ReadSome = std::function<Result<std::size_t>(char* into, std::size_t room)>;

// The pieces of `source`, counted against the budget as they come: reading stops with the error a
// whole read of `name` would give as soon as they pass what the budget allowed when it began.
ReadSome within_budget(ReadSome source, std::string name, ReadBudget& budget);

// A regular file read piece by piece within the budget, refused as by read_regular_file. The budget
// must outlive the reader.
Result<ReadSome> stream_regular_file(const std::filesystem::path& path, ReadBudget& budget);

} // namespace tesmora::import
