#pragma once
// Labels, tags and categories of other applications become hashtags at the end of a note's body.

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::import {

// The body with a blank line and the hashtags of the labels appended, leaving out labels whose
// hashtag the body already has; the body unchanged when no label gives a new hashtag.
std::string append_tags(std::string_view body, const std::vector<std::string>& labels);

// The "#{}" words of the labels, in order, without those in `existing` (lower-case tags).
std::vector<std::string> labels_to_hashtags(const std::vector<std::string>& labels,
                                            const std::vector<std::string>& existing);

// One label as a hashtag word without '#': lower-case letters and digits, '/', '_', and single
// dashes for everything else. May be empty.
std::string tag_slug(std::string_view label);

// The character mapping of tag_slug: letters, digits, '/' and '_' lower-cased, the rest '-'.
char32_t normalize_tag_chars(char32_t c);

} // namespace tesmora::import
