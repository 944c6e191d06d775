#include "secrets/digest.h"

#include <gtest/gtest.h>

#include <array>

using tesmora::secrets::append_hex_prefix;
using tesmora::secrets::short_digest;

namespace {

TEST(ShortDigest, IsTheFirstEightBytesOfSha256InLowerCaseHex)
{
    EXPECT_EQ(short_digest(""), "e3b0c44298fc1c14");
    EXPECT_EQ(short_digest("abc"), "ba7816bf8f01cfea");
    // The UTF-8 bytes are hashed as they are: "é" differs from "e" and from its decomposed form.
    EXPECT_NE(short_digest("\u00e9"), short_digest("e\u0301"));
    EXPECT_EQ(short_digest("\u00e9").size(), 16u);
}

TEST(AppendHexPrefix, AppendsAtMostTheFirstNBytes)
{
    const std::array<unsigned char, 3> bytes = {0x00, 0xff, 0x1a};
    std::string out = "x";
    append_hex_prefix(out, bytes, 2);
    EXPECT_EQ(out, "x00ff");
    out.clear();
    append_hex_prefix(out, bytes, 10);
    EXPECT_EQ(out, "00ff1a");
    out.clear();
    append_hex_prefix(out, bytes, 0);
    EXPECT_EQ(out, "");
}

} // namespace
