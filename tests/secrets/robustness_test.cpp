// Detection and masking accept any bytes: hits always name their exact bytes in the text and
// never overlap, so masking can replace each of them.

#include "records/records.h"
#include "secrets/detect.h"
#include "secrets/digest.h"
#include "secrets/redact.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Joins 0 to 30 pieces: labels, separators, fragments of passwords and addresses, and multi-byte
// characters. Some pieces are broken UTF-8, such as a lone \xff or the first two bytes of a
// three-byte character, so the text is often not valid UTF-8.
std::string random_text(std::mt19937& rng)
{
    static const std::string pieces[] = {
        "mdp",    "Password", "login",  "id",     " ",      "\t",     "\n",     "\r\n",   ":",
        "=",      "Ab1!",     "x?yz",   "Zz9",    "@",      ".",      "fr",     "'",      "\u00ab",
        "\u00bb", "\u00e9",   "\u00a0", "\u202f", "\u0130", "\u2126", "\u023a", "\u2022", "\xff",
        "\xc3",   "\xe2\x82", "12345",  "#",      "/",      "://",    "\u20ac", "-",      "*",
    };
    std::uniform_int_distribution<std::size_t> length(0, 30);
    // Both bounds of the distribution are included, hence the - 1: without it an index could fall
    // one past the last piece.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::string text;
    for (std::size_t n = length(rng); n > 0; --n) {
        text += pieces[pick(rng)];
    }
    return text;
}

TEST(Robustness, HitsNameTheirBytesAndMaskingConfirmsThem)
{
    // The fixed seed makes a run repeat the same texts with the same standard library; the trace
    // prints the text of a failing round.
    std::mt19937 rng(7103);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = random_text(rng);
        SCOPED_TRACE(::testing::PrintToString(text));
        tesmora::records::Note note;
        note.body = text;
        std::size_t previous_start = 0;
        std::size_t masked_size = text.size();
        for (const tesmora::secrets::SecretHit& hit : tesmora::secrets::detect_secrets(text)) {
            ASSERT_LT(hit.start, hit.end);
            ASSERT_LE(hit.end, text.size());
            EXPECT_EQ(text.substr(hit.start, hit.end - hit.start), hit.value);
            // Only the unlabelled hits are held to ascending starts among themselves; a labelled
            // hit may come anywhere in the list.
            if (!hit.labelled) {
                EXPECT_LE(previous_start, hit.start);
                previous_start = hit.start;
            }
            note.secrets.yes.push_back(tesmora::secrets::short_digest(hit.value));
            if (hit.kind == tesmora::secrets::SecretKind::Password) {
                // The mask takes 24 bytes whatever the password's length: a 12-byte text with an
                // 8-byte password becomes 12 - 8 + 24 = 28. Hits of other kinds are confirmed too
                // but leave the expected size alone, so masking one of them with a different
                // length would fail the check.
                masked_size = masked_size - (hit.end - hit.start) + 24;
            }
        }
        const std::string masked = tesmora::secrets::redact_note_body(note);
        // Hits never overlap, so confirming all of them replaces each password once, whole.
        EXPECT_EQ(masked.size(), masked_size);
    }
}

} // namespace
