#pragma once
// What the last import of a note gave, kept per note and per origin on this device: importing the
// same data again then tells what changed in the file since from what changed in the note.
//
// A row holds no text while the note itself still holds what the import gave; a trigger copies the
// note's old text into the row the first time any writer changes it, so no writer of notes needs
// to know about imports. A purge drops the text and keeps only the import's digest. Rows are never
// sent to peers nor exported: a note that arrives with a source gets a row that is not trusted,
// its text as it arrived, since edits made elsewhere may already be in it.

#include "records/records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::store {

enum class ImportOrigin : int64_t {
    // The file or item that the note's `source` names.
    source = 0,
    // A copy of the note in an export archive of this application.
    export_copy = 1,
};

// The part of a note that an import gives and that a re-import compares and merges.
struct NoteText
{
    std::string title;
    std::string body;
    std::string folder;

    bool operator==(const NoteText&) const = default;
};

NoteText text_of(const records::Note& note);

struct ImportBase
{
    // Written by an import on this device. Otherwise the row was made when the note arrived here
    // (from a peer, from an export, or as it stood when this store began to keep these rows).
    bool trusted = false;
    // None once the note was purged.
    std::optional<NoteText> text;
    // The import's digest of the text; kept through a purge.
    std::optional<std::string> digest;
    // The `modified` of the imported copy, for copies of an export.
    std::optional<int64_t> modified;
};

// A stored note with the base of one origin, when it has one.
struct ImportedNote
{
    records::Note note;
    std::optional<ImportBase> base;
};

// What an import gave for a note, to keep as its trusted base.
struct ImportBaseWrite
{
    std::string note_id;
    ImportOrigin origin = ImportOrigin::source;
    NoteText text;
    std::string digest;
    // The note holds exactly `text`: the row keeps no copy of it until the note changes.
    bool held = false;
    std::optional<int64_t> modified;
};

} // namespace tesmora::store
