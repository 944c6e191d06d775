/*
 * Checks the sync code from its bytes to its uses: the text people copy, the key and ids derived
 * from it, its place in a device's store, and the blobs sealed with it, along with the base64 that
 * carries them. Where a fixed code is needed, code_from() counts its bytes up from a seed, so
 * exact texts and digests can be expected. Those known values catch a change made to both
 * directions at once, which a round trip would miss.
 */
#include "records/base64.h"
#include "sync/blob.h"
#include "sync/sync_code.h"

#include "sync_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

namespace tesmora::sync {
namespace {

using records::base64_decode;
using records::base64_encode;
using testing::code_from;

TEST(SyncCode, TextFormRoundTripsWithDashesEveryFourSymbols)
{
    for (int i = 0; i < 200; ++i) {
        SyncCode code = new_sync_code();
        std::string text = format_sync_code(code);
        // 15 bytes are 120 bits, or 24 symbols of five bits; the dashes between groups of four add
        // 5, which makes 29.
        ASSERT_EQ(text.size(), 29u);
        for (std::size_t dash : {4u, 9u, 14u, 19u, 24u})
            EXPECT_EQ(text[dash], '-') << text;
        auto parsed = parse_sync_code(text);
        ASSERT_TRUE(parsed) << parsed.error().message();
        EXPECT_EQ(*parsed, code);
    }
}

TEST(SyncCode, TextFormOfKnownBytes)
{
    // Bits are taken five at a time from the top: 0x01 0x02 0x03 begin 00000 00100 00001 00000,
    // which reads 0, 4, 1, 0.
    EXPECT_EQ(format_sync_code(code_from(1)), "0410-6105-0R3G-G28A-1C60-T3GF");
}

TEST(SyncCode, ParsingForgivesWhatPeopleType)
{
    const SyncCode expected = code_from(1);
    for (const char* typed : {
             "0410-6105-0R3G-G28A-1C60-T3GF",
             "0410-6105-0r3g-g28a-1c60-t3gf",
             "041061050R3GG28A1C60T3GF",
             "  0410 6105\n0R3G\t G28A 1C60\r\nT3GF  ",
             "0410-6105-0R3G-G28A-1C60-T3GF@bureau.example",
             "o41o-61o5-OR3G-G28A-iC6o-T3GF",
             "0410-6105-0R3G-G28A-LC60-T3GF",
             "0410\u00a06105\u202f0R3G-G28A-1C60-T3GF",
         }) {
        auto parsed = parse_sync_code(typed);
        ASSERT_TRUE(parsed) << typed << ": " << parsed.error().message();
        EXPECT_EQ(*parsed, expected) << typed;
    }
}

TEST(SyncCode, ParsingErrorsNameTheProblem)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // An invalid character is reported before a wrong length: "u" alone is also too short. The
    // count leaves out dashes, spaces and whatever follows an @, so the last row counts 0. é is
    // quoted whole, though it is two bytes.
    for (const Case& c : {
             Case{"0410-6105-0R3G-G28A-1C60-T3G", "le code doit avoir 24 caractères (il en a 23)"},
             Case{"", "le code doit avoir 24 caractères (il en a 0)"},
             Case{"   \n ", "le code doit avoir 24 caractères (il en a 0)"},
             Case{"0410-6105-0R3G-G28A-1C60-T3GF0", "le code doit avoir 24 caractères (il en a 25)"},
             Case{"u", "caractère invalide « U »"},
             Case{"0410-6105-0R3G-G28A-1C60-T3Gu", "caractère invalide « U »"},
             Case{"0410.6105", "caractère invalide « . »"},
             Case{"é410-6105-0R3G-G28A-1C60-T3GF", "caractère invalide « é »"},
             Case{"@0410-6105-0R3G-G28A-1C60-T3GF", "le code doit avoir 24 caractères (il en a 0)"},
         }) {
        auto parsed = parse_sync_code(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().message(), c.message) << c.text;
    }
}

TEST(SyncCode, DerivationsUseTheirOwnLabels)
{
    // SHA-256 of each label followed by the bytes 1 to 15, computed independently.
    const SyncCode code = code_from(1);
    SyncKey key = derive_sync_key(code);
    std::string key_hex;
    // Two digits a byte, zeros kept: the fifth byte is 0c, and dropping its zero would shift the
    // rest.
    for (uint8_t b : key)
        key_hex += fmt::format("{:02x}", b);
    EXPECT_EQ(key_hex, "e7425fe70c722c3c86bf47a57b717bbcdf27f0752878d80d1d3448ee27d5d3c1");
    EXPECT_EQ(vault_id(code), "27584b61e6071b1708f3092978fdb186dbc01f0effd85eec4d8a2afe235ec3e2");
    EXPECT_EQ(beacon_id(code), "664e99b3f9980d7b76d983dd289b8297ef21e02830e353123657523d715e0dc6");
}

TEST(SyncCodeSetting, EmptyOrInvalidStoredCodeMeansNotPaired)
{
    testing::Device device;
    EXPECT_FALSE(load_sync_code(device.store));
    ASSERT_TRUE(save_sync_code(device.store, code_from(7)));
    EXPECT_EQ(load_sync_code(device.store), code_from(7));
    EXPECT_EQ(device.store.meta_get("sync_code"), format_sync_code(code_from(7)));
    ASSERT_TRUE(clear_sync_code(device.store));
    // A cleared setting reads as empty text, which loads as no code, just like text that does not
    // parse.
    EXPECT_EQ(device.store.meta_get("sync_code"), "");
    EXPECT_FALSE(load_sync_code(device.store));
    ASSERT_TRUE(device.store.meta_set("sync_code", "pas un code"));
    EXPECT_FALSE(load_sync_code(device.store));
}

TEST(SyncCodeSetting, DeviceIdIsMadeOnceAndKept)
{
    testing::Device device;
    std::string id = ensure_device_id(device.store);
    ASSERT_EQ(id.size(), 12u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(ensure_device_id(device.store), id);
    EXPECT_EQ(device.store.meta_get("device_id"), id);

    ASSERT_TRUE(device.store.meta_set("device_id", "any text"));
    EXPECT_EQ(ensure_device_id(device.store), "any text");
}

TEST(Blob, SealsWithAFreshNonceAndOpensWithTheSameCode)
{
    const SyncCode code = code_from(3);
    auto first = encrypt_blob(code, "{\"kind\":\"note\"}");
    auto second = encrypt_blob(code, "{\"kind\":\"note\"}");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(decrypt_blob(code, *first), "{\"kind\":\"note\"}");
    EXPECT_EQ(decrypt_blob(code, *second), "{\"kind\":\"note\"}");

    auto empty = encrypt_blob(code, "");
    ASSERT_TRUE(empty);
    // Sealing nothing still has a cost: 40 characters of base64 hold 28 to 30 bytes.
    EXPECT_EQ(empty->size(), 40u);
    EXPECT_EQ(decrypt_blob(code, *empty), "");
}

TEST(Blob, RefusesAnotherCodeAndEveryAlteredBit)
{
    const SyncCode code = code_from(3);
    auto blob = encrypt_blob(code, "une note");
    ASSERT_TRUE(blob);
    auto other = decrypt_blob(code_from(4), *blob);
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().message(), "mauvais code");

    // Bits are flipped in the decoded bytes and encoded again, so that the text stays valid base64
    // and each failure comes from opening the blob, not from decoding it.
    std::string bytes = *base64_decode(*blob);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string altered = bytes;
            altered[i] = static_cast<char>(altered[i] ^ (1 << bit));
            auto opened = decrypt_blob(code, base64_encode(altered));
            ASSERT_FALSE(opened) << "byte " << i << " bit " << bit;
            EXPECT_EQ(opened.error().message(), "mauvais code");
        }
    }
}

TEST(Blob, ShortOrMalformedTextIsADecodingError)
{
    const SyncCode code = code_from(3);
    // Valid base64 of 27 bytes, so that only the length can be at fault.
    auto short_blob = decrypt_blob(code, base64_encode(std::string(27, 'x')));
    ASSERT_FALSE(short_blob);
    EXPECT_EQ(short_blob.error().message(), "short blob");
    EXPECT_FALSE(decrypt_blob(code, "pas du base64 !"));
}

TEST(Base64, ReadsOnlyCanonicalText)
{
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("f"), "Zg==");
    EXPECT_EQ(base64_encode("fo"), "Zm8=");
    EXPECT_EQ(base64_encode("foo"), "Zm9v");
    EXPECT_EQ(base64_decode("Zg=="), "f");
    EXPECT_EQ(base64_decode("Zm8="), "fo");
    EXPECT_EQ(base64_decode("Zm9vYmFy"), "foobar");
    EXPECT_EQ(base64_decode(""), "");
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    EXPECT_EQ(base64_decode(base64_encode(all)), all);

    // Unused bits must be zero: Zg== is "f", and Zh== would give the same byte with a stray low
    // bit set. Padding is required and stands only at the end; white space and the URL alphabet's
    // - and _ are refused.
    for (const char* bad :
         {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "====", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm-v", "Zm_v"}) {
        EXPECT_FALSE(base64_decode(bad)) << bad;
    }
}

} // namespace
} // namespace tesmora::sync
