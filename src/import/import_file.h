#pragma once
// One candidate file of an import, read whole or left to be read as a stream.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tesmora::import {

// Where a candidate read as a stream lies: a file of its own, or the entry of this index in the zip
// archive at `path`.
struct StreamedFile
{
    std::filesystem::path path;
    std::optional<uint64_t> entry;

    bool operator==(const StreamedFile&) const = default;
};

struct ImportFile
{
    // Last modification (ms since the epoch, UTC); only known for files found by walking a folder.
    std::optional<int64_t> mtime;
    // In a folder: the path relative to it with '/' separators. In a zip: the entry name as the
    // archive gives it. A file named directly: its file name alone.
    std::string name;
    std::string bytes;
    // Where the file was found, from the root of the file system: the absolute path of a file in a
    // folder or named directly; for an archive entry, the archive's absolute path, '/' and the
    // entry's name. Two different files never share it, except entries of one name in one archive,
    // which `occurrence` tells apart; empty where no file system is involved.
    std::string location;
    // Among the archive's entries of this name, which one this is (1 for the first, in the
    // archive's order); 1 for every file that is no archive entry.
    unsigned occurrence = 1;
    // Set when the candidate was left unread (an Evernote export, which may be far larger than
    // memory): `bytes` is then empty and the importer reads the file where it lies, piece by piece.
    std::optional<StreamedFile> streamed;
    // Set for an entry of a zip archive, at any depth of archives in archives: its name is its
    // path inside the innermost archive.
    bool archive_entry = false;

    bool operator==(const ImportFile&) const = default;
};

} // namespace tesmora::import
