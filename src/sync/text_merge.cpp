/*
 * Names, merges and compares versions of a note's text, taking title, body and folder as separate
 * parts, so a clash in one leaves the merge of the others intact.
 */
#include "sync/text_merge.h"

#include "analysis/line_merge.h"
#include "analysis/lines.h"
#include "secrets/digest.h"

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::sync {

std::string text_digest(const store::NoteText& text)
{
    // Title "ab" with body "c" starts "2:ab1:c", title "a" with body "bc" starts "1:a2:bc"; the
    // folder comes last and needs no length.
    return secrets::short_digest(
        fmt::format("{}:{}{}:{}{}", text.title.size(), text.title, text.body.size(), text.body, text.folder));
}

TextMerge merge_text(const store::NoteText& base, const store::NoteText& ours, const store::NoteText& theirs)
{
    const auto title = analysis::merge_value(base.title, ours.title, theirs.title);
    const auto body = analysis::merge_lines(base.body, ours.body, theirs.body);
    const auto folder = analysis::merge_value(base.folder, ours.folder, theirs.folder);
    return TextMerge{store::NoteText{title.value, body.text, folder.value},
                     title.conflicted || body.conflicted || folder.conflicted};
}

bool holds_all_of(const store::NoteText& note, const store::NoteText& given)
{
    if (note.title != given.title || note.folder != given.folder) return false;
    const auto lines = analysis::split_lines(note.body);
    auto at = lines.begin();
    for (const std::string_view line : analysis::split_lines(given.body)) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) return false;
        // Stepping past the match makes a repeated line need its own copy: given a, b, a is not
        // held by a, x, b.
        ++at;
    }
    return true;
}

} // namespace tesmora::sync
