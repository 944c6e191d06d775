#pragma once
// The three-way merge of a text by lines: two texts that both came from one base, each changed on
// its own, give one text holding both sides' changes. A change is a run of base lines replaced by
// others (none for an insertion, none in place for a removal); changes of the two sides that
// touch no common base line both go in, and two insertions at one place both go in, "ours" first.
// Where both sides changed the same base lines differently, the merge keeps ours there and says it
// conflicted. Lines are the text cut at "\n" (a "\r" before it is part of the line); whether the
// text ends with "\n" merges like one more line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::analysis {

struct LineMerge
{
    std::string text;
    // Both sides changed the same base lines in different ways: `text` holds ours there.
    bool conflicted = false;
    // For each line of ours (numbered from 0, the line after a final "\n" included), the line of
    // `text` where it stands, or where what took its place stands.
    std::vector<std::size_t> ours_lines;
};

LineMerge merge_lines(std::string_view base, std::string_view ours, std::string_view theirs);

// The merge of one value that is not cut into lines (a title): the side that changed it, ours when
// both did; `conflicted` when both changed it differently.
struct ValueMerge
{
    std::string value;
    bool conflicted = false;
};
ValueMerge merge_value(std::string_view base, std::string_view ours, std::string_view theirs);

} // namespace tesmora::analysis
