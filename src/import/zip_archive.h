#pragma once
// Reading zip archives: entry names, whole entries and entries piece by piece, within the import's
// read budget.

#include "error/result.h"
#include "import/read_budget.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct zip;

namespace tesmora::import {

struct ZipEntry
{
    std::string name; // as the archive gives it, decoded to UTF-8
    bool symlink = false;
};

class ZipArchive
{
public:
    // The error is the archive reader's (or the system's) text.
    static Result<ZipArchive> open(const std::filesystem::path& path);
    // An archive held in memory (an entry of another archive), which it keeps while it lasts.
    static Result<ZipArchive> open_bytes(std::string bytes);

    uint64_t size() const;
    // The entry's name and kind; fails when the archive cannot describe it.
    Result<ZipEntry> entry(uint64_t index) const;
    // The index of the entry with exactly this name.
    std::optional<uint64_t> find(const std::string& name) const;
    // The whole entry, decompressed and checked against its checksum.
    Result<std::string> read(uint64_t index, ReadBudget& budget) const;
    // The entry of the archive at `path` piece by piece, decompressed, checked against its checksum
    // at its end and counted against the budget; the archive stays open while the reader lasts.
    static Result<ReadSome> stream_entry(const std::filesystem::path& path, uint64_t index,
                                         ReadBudget& budget);

private:
    struct Close
    {
        void operator()(zip* archive) const;
    };
    explicit ZipArchive(zip* archive, std::shared_ptr<const std::string> bytes = {})
        : bytes_(std::move(bytes)), archive_(archive)
    {
    }

    // Declared first: the reader still reads them while it closes.
    std::shared_ptr<const std::string> bytes_;
    std::unique_ptr<zip, Close> archive_;
};

} // namespace tesmora::import
