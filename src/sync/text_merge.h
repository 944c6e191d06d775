#pragma once
// The text of a note (title, folder, body) merged from two versions that grew from one base, and
// the comparisons of versions that sync and the import share.

#include "store/import_base.h"

#include <string>

namespace tesmora::sync {

// A short digest of the three texts, each told apart by its length: the name of a version of a
// note's text.
std::string text_digest(const store::NoteText& text);

struct TextMerge
{
    store::NoteText text;
    bool conflicted = false;
};

// The title and folder merged as values, the body by lines; ours where both changed the same part.
TextMerge merge_text(const store::NoteText& base, const store::NoteText& ours, const store::NoteText& theirs);

// Whether `note` is `given` with lines added: the same title and folder, and every line of the
// given body among the note's lines in the same order.
bool holds_all_of(const store::NoteText& note, const store::NoteText& given);

} // namespace tesmora::sync
