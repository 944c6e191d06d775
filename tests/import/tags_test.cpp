/*
 * Checks how labels become hashtag words, and how those words are added to a note body that may
 * already hold some of them.
 */
#include "import/tags.h"

#include <gtest/gtest.h>

namespace tesmora::import {
namespace {

TEST(TagSlug, LabelsBecomeHashtagWords)
{
    // Separators at either end are dropped, so " --Été 2024!! " gives "été-2024", while a slash or
    // underscore inside stays.
    const std::pair<const char*, const char*> cases[] = {
        {"Work Projects", "work-projects"},
        {" --Été 2024!! ", "été-2024"},
        {"a/b_c", "a/b_c"},
        {"#tag", "tag"},
        {"A++", "a"},
        {"!!!", ""},
        {"", ""},
        {"ÉCOLE", "école"},
        {"İstanbul", "istanbul"},
        {"Ⅻ roman", "ⅻ-roman"},
        {"日本 語", "日本-語"},
        {"a\tb\nc", "a-b-c"},
    };
    for (const auto& [label, slug] : cases)
        EXPECT_EQ(tag_slug(label), slug) << label;
}

TEST(AppendTags, NewWordsFollowABlankLineAndExistingOnesAreNotRepeated)
{
    EXPECT_EQ(append_tags("Shopping list\n\n#work", {"Work", "Home"}), "Shopping list\n\n#work\n\n#home");
    // Labels are compared with the body as it came, not with each other, so both are appended.
    EXPECT_EQ(append_tags("Shopping list\n\n#work", {"home", "Home"}),
              "Shopping list\n\n#work\n\n#home #home");
    EXPECT_EQ(append_tags("", {"label"}), "\n\n#label");
    // With no usable slug, even the trailing white space stays; it is trimmed only when a tag
    // follows.
    EXPECT_EQ(append_tags("body  \n\n", {"!!!", "#"}), "body  \n\n");
    EXPECT_EQ(append_tags("body  \n", {"x"}), "body\n\n#x");
    // The title is not looked at, only the body; the comparison ignores case.
    EXPECT_EQ(append_tags("about #Projet", {"projet", "PROJET"}), "about #Projet");
    EXPECT_EQ(append_tags("body", {}), "body");
}

} // namespace
} // namespace tesmora::import
