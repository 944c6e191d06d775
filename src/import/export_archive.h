#pragma once
// The export archive: every live and trashed note and every live photo of the store in one zip,
// which an import reads back without duplicates (the newer copy of each note or image wins).

#include "error/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::import {

// Writes the archive at the path (replacing any file there once it is complete, owner access only):
// "images/{id}.png" with the original picture of each live image, then "tesmora-export.json".
// Returns the number of notes written. A path inside the store's data folder is refused.
Result<std::size_t> write_export(store::Store& store, const std::filesystem::path& path);

struct ExportCounts
{
    uint64_t created = 0;     // notes the store did not hold, written
    uint64_t applied = 0;     // notes written over the store's copy
    uint64_t not_applied = 0; // notes the store already had in the same or a newer version, or whose
                              // copy has not changed since the last import of one
    uint64_t copies = 0;      // conflict copies added beside notes changed both here and in the copy

    bool operator==(const ExportCounts&) const = default;
};

// The picture bytes found for an image id, if any; an error when they are there but cannot be read.
using ImageLookup = std::function<Result<std::optional<std::string>>(std::string_view id)>;

// Tells how many bytes of the document have been read: the reading looks at none of them again,
// so that its caller may let go of them.
using DocumentRead = std::function<void(std::size_t bytes)>;

// Applies an export document: notes and images newer than the stored ones (or absent) are written;
// a note changed here since the last import of a copy of it is merged with the copy, as every
// import does (import/import_merge.h).
// The document is read as it is applied, its notes one at a time, in one transaction: a fault
// anywhere in it (its form, an id or a time out of range, an error of the store) leaves the store
// as it was, and says that no note was applied.
Result<ExportCounts> read_export(store::Store& store, std::string_view document, const ImageLookup& images,
                                 const DocumentRead& read = {});

} // namespace tesmora::import
