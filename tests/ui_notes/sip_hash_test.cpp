/*
 * Checks the hash against fixed values, then checks that hashing a list of ids depends on their
 * order and on where one id ends and the next begins.
 */
#include "ui/notes/sip_hash.h"

#include <gtest/gtest.h>

using namespace tesmora::ui::notes;

// Reference values: SipHash-1-3 with both keys 0 (CPython's bytes hash with PYTHONHASHSEED=0).
TEST(SipHash13, MatchesTheReferenceHash)
{
    auto hash = [](std::string_view bytes) {
        SipHasher13 hasher;
        hasher.write(bytes);
        return hasher.finish();
    };
    EXPECT_EQ(hash("a"), 4644417185603328019ULL);
    EXPECT_EQ(hash("abc"), 13851880170939887858ULL);
    EXPECT_EQ(note_ids_hash({"id-1", "id-2"}), 16028013530543387334ULL);
    // The 18 bytes are the count 2 as eight little-endian bytes, then each id closed by 0xFF. The
    // explicit length keeps the zero bytes, which would otherwise end the string.
    EXPECT_EQ(hash(std::string("\x02\0\0\0\0\0\0\0id-1\xFFid-2\xFF", 18)), 16028013530543387334ULL);
}

TEST(SipHash13, TheOrderAndTheSplitOfTheIdsCount)
{
    EXPECT_NE(note_ids_hash({"a", "b"}), note_ids_hash({"b", "a"}));
    EXPECT_NE(note_ids_hash({"ab"}), note_ids_hash({"a", "b"}));
    EXPECT_NE(note_ids_hash({}), note_ids_hash({""}));
}
