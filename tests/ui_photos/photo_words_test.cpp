#include "ui/photos/photo_words.h"

#include <gtest/gtest.h>

namespace tesmora::ui::photos {
namespace {

using Words = std::vector<std::string>;

TEST(PhotoWords, TypedTextIsCutAtCommasAndSpacesKeepingEmptyPieces)
{
    EXPECT_EQ(typed_word_pieces("Reçu, #Facture  Total"), (Words{"Reçu", "", "#Facture", "", "Total"}));
    EXPECT_EQ(typed_word_pieces(""), (Words{""}));
    EXPECT_EQ(typed_word_pieces("chat"), (Words{"chat"}));
    // Tabs and other white space are no separators here: the store trims them.
    EXPECT_EQ(typed_word_pieces("a\tb,c"), (Words{"a\tb", "c"}));
}

TEST(PhotoWords, RemovingAWordDropsEveryEqualEntryOnly)
{
    EXPECT_EQ(without_word({"chat", "chien", "chat"}, "chat"), (Words{"chien"}));
    // Exact bytes: case and accents count.
    EXPECT_EQ(without_word({"Chat", "chât", "chat"}, "chat"), (Words{"Chat", "chât"}));
    EXPECT_EQ(without_word({}, "chat"), Words{});
}

TEST(PhotoWords, OnlyWordsTheStoreWouldKeepCountAsAChange)
{
    struct Case
    {
        Words stored;
        const char* typed;
        bool changes;
    };
    const Case cases[] = {
        {{"reçu"}, "", false},
        {{"reçu"}, "  , ,", false},
        {{"reçu"}, "# ##", false},
        {{"reçu"}, "Reçu", false},          // repeats the last stored word once cleaned
        {{"reçu"}, "Reçu, #Facture", true}, // the repeat goes, the new word stays
        {{"chat", "chien"}, "chat", true},  // only a direct repeat is dropped
        {{}, "", false},
        {{}, "plage", true},
        {{"Plage"}, "", false}, // nothing typed: a word kept as a peer wrote it is not rewritten
    };
    for (const Case& c : cases)
        EXPECT_EQ(changes_words(c.stored, typed_word_pieces(c.typed)), c.changes) << c.typed;
}

} // namespace
} // namespace tesmora::ui::photos
