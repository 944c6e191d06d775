#include "import/import_merge.h"

#include "sync/note_merge.h"

#include <algorithm>
#include <limits>

namespace tesmora::import {

namespace {

using store::NoteText;

// The import's version rewriting the stored note: the stored id and password answers, a `modified`
// after the stored one (and after what any peer holds) whatever the file says.
records::Note rewritten(const records::Note& given, const records::Note& stored)
{
    records::Note note = given;
    note.id = stored.id;
    note.secrets = stored.secrets;
    note.modified = std::max(given.modified, stored.modified + 1);
    return note;
}

void set_text(records::Note& note, NoteText text)
{
    note.title = std::move(text.title);
    note.body = std::move(text.body);
    note.folder = std::move(text.folder);
}

// The import's version kept beside the note: the copy sync makes of a version that lost, so that
// importing the same version again finds the copy it made.
records::Note conflict_of(const records::Note& given, const records::Note& stored)
{
    records::Note loser = given;
    loser.id = stored.id;
    loser.secrets = {};
    return sync::conflict_copy(loser);
}

int64_t after_both(int64_t a, int64_t b)
{
    const int64_t later = std::max(a, b);
    return later == std::numeric_limits<int64_t>::max() ? later : later + 1;
}

} // namespace

bool gave(const store::ImportBase& base, const NoteText& given)
{
    if (base.text) return *base.text == given;
    return base.digest && *base.digest == import_digest(given);
}

Reimport reimport_from_source(const records::Note& given, const store::ImportedNote& stored)
{
    const records::Note& note = stored.note;
    const auto& base = stored.base;
    const NoteText theirs = store::text_of(given);
    const NoteText ours = store::text_of(note);
    Reimport out;
    const bool known = base && base->trusted && gave(*base, theirs);
    out.keep_base = !known;

    if (theirs == ours) {
        // Standard Notes backups may carry corrected dates for unchanged text: only the dates move.
        if (given.source.starts_with("sn:") &&
            (given.created != note.created || given.modified != note.modified)) {
            records::Note dated = note;
            dated.created = given.created;
            dated.modified = given.modified;
            out.write = std::move(dated);
        }
        return out;
    }
    if (known) return out;
    // Purged, the note holds nothing to keep: the import brings it back.
    if (note.purged) {
        out.write = rewritten(given, note);
        return out;
    }
    if (base && base->trusted && base->text) {
        if (*base->text == ours) {
            out.write = rewritten(given, note);
            return out;
        }
        TextMerge merged = merge_text(*base->text, ours, theirs);
        if (merged.text != ours) {
            records::Note written = rewritten(given, note);
            set_text(written, std::move(merged.text));
            out.write = std::move(written);
        }
        if (merged.conflicted) out.conflict = conflict_of(given, note);
        return out;
    }
    // Nothing tells which side changed: nothing of the note is dropped. A note that still bears the
    // file's own time was written by an import and changed by no one since (an edit, here or on a
    // peer, moves `modified` to its own time): an earlier version of this importer made it, and
    // the file's version replaces it. Otherwise the import's version is taken only when it holds
    // all of the note, and kept beside it when each holds something the other lacks.
    if (base && base->text && *base->text == theirs) return out;
    if ((!base || !base->text || *base->text == ours) && note.modified == given.modified) {
        out.write = rewritten(given, note);
        return out;
    }
    if (holds_all_of(ours, theirs)) return out;
    if (holds_all_of(theirs, ours)) {
        out.write = rewritten(given, note);
        return out;
    }
    out.conflict = conflict_of(given, note);
    return out;
}

Reimport reimport_export_copy(const records::Note& copy, const store::ImportedNote& stored)
{
    const records::Note& note = stored.note;
    const auto& base = stored.base;
    Reimport out;
    const bool newer = copy.modified > note.modified;
    if (!base || !base->text) {
        if (newer) out.write = copy;
        out.keep_base = newer;
        return out;
    }
    if (base->modified && copy.modified <= *base->modified) return out;
    out.keep_base = true;
    const NoteText theirs = store::text_of(copy);
    const NoteText ours = store::text_of(note);
    if (theirs == ours) {
        if (newer) out.write = copy;
        return out;
    }
    TextMerge merged = merge_text(*base->text, ours, theirs);
    if (!merged.conflicted && merged.text == theirs && newer) {
        out.write = copy;
        return out;
    }
    if (merged.conflicted) out.conflict = sync::conflict_copy(copy);
    if (merged.text == ours) return out;
    // Both changed: the merged text, with the flags of the copy changed later.
    records::Note written = newer ? copy : note;
    written.id = note.id;
    set_text(written, std::move(merged.text));
    written.modified = after_both(copy.modified, note.modified);
    out.write = std::move(written);
    return out;
}

store::ImportBaseWrite base_of_import(const records::Note& given, const records::Note& now,
                                      store::ImportOrigin origin)
{
    store::ImportBaseWrite base;
    base.note_id = now.id;
    base.origin = origin;
    base.text = store::text_of(given);
    base.digest = import_digest(base.text);
    base.held = store::text_of(now) == base.text;
    if (origin == store::ImportOrigin::export_copy) base.modified = given.modified;
    return base;
}

} // namespace tesmora::import
