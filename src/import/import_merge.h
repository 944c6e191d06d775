#pragma once
// What importing a note again does with the stored note of the same origin. An import rewrites a
// note only where what it gives changed since the last import of that origin on this device, so
// that what was done to the note in the meantime (in the window, by an assistant, on a peer) stays:
// - what the import gives is what the last import gave: the note stays as it is;
// - the note is still what the last import gave: the import's version replaces it;
// - both changed: the texts are merged by lines against what the last import gave, and where both
//   changed the same lines the note keeps its own and the import's version is kept beside it as a
//   conflict copy (the copy sync makes of a version that lost);
// - what the last import gave is not known here (notes that came from a peer or an export, or were
//   imported before this store kept it): nothing of the note is dropped. The import's version
//   replaces it only when it holds all of the note, and is kept as a conflict copy when each holds
//   lines the other lacks.
// Each outcome keeps what this import gave as the note's base, trusted from then on.

#include "records/records.h"
#include "store/import_base.h"
#include "sync/text_merge.h"

#include <optional>
#include <string>

namespace tesmora::import {

// The digest kept with a base: the digest sync names a text's version by.
inline std::string import_digest(const store::NoteText& text)
{
    return sync::text_digest(text);
}

// Whether `given` is what the base says the last import gave.
bool gave(const store::ImportBase& base, const store::NoteText& given);

using sync::holds_all_of;
using sync::merge_text;
using sync::TextMerge;

struct Reimport
{
    // The stored note as it is to be written; none when it stays as stored.
    std::optional<records::Note> write;
    // The import's version, to keep beside the note.
    std::optional<records::Note> conflict;
    // What the import gave is to be kept as the note's base (base_of_import): it is not yet.
    bool keep_base = false;
};

// An imported note (any format but the own export) over the stored note of its source.
Reimport reimport_from_source(const records::Note& given, const store::ImportedNote& stored);

// A note of an export document of this application over the stored note of its id, whose base is
// that of the export copies. A copy not newer than what the last import of one gave changes
// nothing; without such a base the newer copy wins, as sync decides it.
Reimport reimport_export_copy(const records::Note& copy, const store::ImportedNote& stored);

// The base to keep for what the import gave, over the note as it now stands.
store::ImportBaseWrite base_of_import(const records::Note& given, const records::Note& now,
                                      store::ImportOrigin origin);

} // namespace tesmora::import
