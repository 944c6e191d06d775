/*
 * Checks that text read with its passwords masked, then edited and written back, gets the stored
 * passwords again. Each test builds a note whose secrets.yes lists digests of confirmed passwords,
 * and hands that stored note to a restore function together with the written text. Several tests
 * first compare the output of redact_note_body, so that the masks they write back are the ones a
 * reader would have been shown. The outcome is either the whole restored text or an error, whose
 * message is compared word for word.
 */
#include "secrets/restore.h"

#include "records/records.h"
#include "secrets/digest.h"
#include "secrets/redact.h"

#include <gtest/gtest.h>

using tesmora::records::Note;
using tesmora::secrets::password_mask;
using tesmora::secrets::redact_note_body;
using tesmora::secrets::restore_masked_passwords;
using tesmora::secrets::restore_masked_title;
using tesmora::secrets::short_digest;

namespace {

const std::string mask = password_mask;
// The two values differ, so a mask filled with the wrong one of them shows up in the compared
// text.
const std::string a = "Ab1!x?yz", b = "Zz9!zz9!";

// The second argument takes digests, not passwords: a password of the body counts as confirmed
// when its short_digest is in the list. The title is left as Note makes it, so a test about titles
// sets its own.
Note note_with(std::string body, std::vector<std::string> yes)
{
    Note note;
    note.body = std::move(body);
    note.secrets.yes = std::move(yes);
    return note;
}

// One write: `written` is the text handed in, masks included, `kept` is what must be stored for
// it, and `what` names the case in a failure.
struct Case
{
    const char* what;
    std::string written;
    std::string kept;
};

void expect_restored(const Note& note, const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        auto restored = restore_masked_passwords(note, c.written);
        // error() is reached only when there is no restored text, because the streamed part runs
        // on failure alone. A failed ASSERT leaves this helper, not the calling test, so the
        // remaining cases of the list are skipped.
        ASSERT_TRUE(restored) << c.what << ": " << restored.error().message();
        EXPECT_EQ(*restored, c.kept) << c.what;
    }
}

TEST(RestoreMaskedPasswords, EachMaskTakesThePasswordOfTheLineItCameFrom)
{
    // The last two password lines read the same once masked but hold a, then b, so only their
    // order tells them apart. The first line ends in CRLF and the others in LF, which makes the
    // line ending part of what must survive.
    const Note note = note_with("Wifi : " + a + "\r\nBanque : " + b + "\nmdp: " + a + "\nmdp: " + b + "\nfin",
                                {short_digest(a), short_digest(b)});
    ASSERT_EQ(redact_note_body(note),
              "Wifi : " + mask + "\r\nBanque : " + mask + "\nmdp: " + mask + "\nmdp: " + mask + "\nfin");
    expect_restored(
        note, {
                  {"another line edited",
                   "Wifi : " + mask + "\r\nBanque : " + mask + "\nmdp: " + mask + "\nmdp: " + mask + "\nfin.",
                   "Wifi : " + a + "\r\nBanque : " + b + "\nmdp: " + a + "\nmdp: " + b + "\nfin."},
                  {"lines of one masked form take the stored ones in order, then the same again",
                   "mdp: " + mask + "\nmdp: " + mask + "\nmdp: " + mask,
                   "mdp: " + a + "\nmdp: " + b + "\nmdp: " + a},
                  {"words added after the mask", "Wifi : " + mask + " (maison)", "Wifi : " + a + " (maison)"},
                  {"words changed before the mask", "Mon wifi : " + mask, "Mon wifi : " + a},
                  {"the text near the mask decides over the line's place",
                   "fin\nBanque : " + mask + "\nWifi : " + mask, "fin\nBanque : " + b + "\nWifi : " + a},
                  {"CRLF everywhere", "Banque : " + mask + "\r\nWifi : " + mask + "\r\n",
                   "Banque : " + b + "\r\nWifi : " + a + "\r\n"},
                  {"no mask", "sans masque", "sans masque"},
                  {"empty", "", ""},
              });
}

TEST(RestoreMaskedPasswords, SeveralMasksOnALineKeepTheirOrderAndTheirNeighbours)
{
    // With two masks on one line, counting from the left is not enough. When the first is removed,
    // the one left over is the first mask of the written line, yet it must take b, because "code:
    // " before it and " fin" after it belong to the second password.
    const Note note =
        note_with("mdp: " + a + " puis code: " + b + " fin", {short_digest(a), short_digest(b)});
    ASSERT_EQ(redact_note_body(note), "mdp: " + mask + " puis code: " + mask + " fin");
    expect_restored(note, {
                              {"both, edited around", "- mdp: " + mask + " puis le code: " + mask + " !",
                               "- mdp: " + a + " puis le code: " + b + " !"},
                              {"the first one removed", "code: " + mask + " fin", "code: " + b + " fin"},
                              {"the second one removed", "mdp: " + mask + " puis", "mdp: " + a + " puis"},
                          });
}

TEST(RestoreMaskedPasswords, AMaskTheBodyHeldAsTextStaysText)
{
    // The first line holds the mask characters themselves and no password, so the expected text
    // keeps them there, while the mask on the second line becomes a.
    const Note note = note_with("motif " + mask + "\nmdp: " + a, {short_digest(a)});
    expect_restored(
        note, {{"both lines as read", "motif " + mask + "\nmdp: " + mask, "motif " + mask + "\nmdp: " + a},
               {"the text line edited", "le motif " + mask, "le motif " + mask}});
    // Without any confirmed password, a body that holds the mask as text is written back as well.
    expect_restored(note_with("motif " + mask, {}),
                    {{"as read", "motif " + mask + " !", "motif " + mask + " !"}});
}

TEST(RestoreMaskedPasswords, AMaskThatStandsForNoStoredPasswordRefusesTheWrite)
{
    struct Refused
    {
        Note note;
        std::string written;
        std::string message;
    };
    // Lines are counted from 1, as the user reads them, and the message says what to write instead.
    const std::string what_to_do = " : écrire à sa place le mot de passe lui-même, ou un autre texte";
    const Refused cases[] = {
        // More masks on a line than any stored line holds.
        {note_with("mdp: " + a, {short_digest(a)}), "ok\nmdp: " + mask + " et " + mask,
         "ligne 2 : aucun mot de passe enregistré pour ce masque (« mdp: " + mask + " et " + mask + " »)" +
             what_to_do},
        // No confirmed password at all, or one whose digest matches none of the note's values.
        {note_with("mdp: " + a, {}), "mdp: " + mask,
         "ligne 1 : aucun mot de passe enregistré pour ce masque (« mdp: " + mask + " »)" + what_to_do},
        {note_with("mdp: " + a, {short_digest(b)}), "\r\nmdp: " + mask + "\r\n",
         "ligne 2 : aucun mot de passe enregistré pour ce masque (« mdp: " + mask + " »)" + what_to_do},
        // The quoted start of the line shows no other password, and stops after 40 characters.
        {note_with("", {}), "password: Qw3$rtY9zx " + mask + " " + std::string(60, 'x'),
         "ligne 1 : aucun mot de passe enregistré pour ce masque (« password: " + mask + " " + mask + " " +
             std::string(12, 'x') + "\u2026 »)" + what_to_do},
    };
    for (const Refused& c : cases) {
        auto restored = restore_masked_passwords(c.note, c.written);
        ASSERT_FALSE(restored) << c.written;
        EXPECT_EQ(restored.error().message(), c.message);
    }
}

TEST(RestoreMaskedPasswords, ManyMaskedLinesEachKeepTheirOwn)
{
    // Ten thousand distinct password lines, each written back edited: beyond the lines compared
    // with every other, each one still finds its own.
    std::string body, masked, written, expected;
    std::vector<std::string> yes;
    // Each value contains its own index, so a password given to a neighbouring line changes the
    // result. For i = 42 the stored line is "ligne 42 mdp: Xk9#42mPq2vL", and the written one adds
    // "- " in front and " (vu)" behind, so no written line equals its masked stored form.
    for (int i = 0; i < 10'000; ++i) {
        const std::string n = std::to_string(i);
        const std::string value = "Xk9#" + n + "mPq2vL";
        yes.push_back(short_digest(value));
        body += "ligne " + n + " mdp: " + value + "\n";
        masked += "ligne " + n + " mdp: " + mask + "\n";
        written += "- ligne " + n + " mdp: " + mask + " (vu)\n";
        expected += "- ligne " + n + " mdp: " + value + " (vu)\n";
    }
    const Note note = note_with(body, yes);
    ASSERT_EQ(redact_note_body(note), masked);
    auto restored = restore_masked_passwords(note, written);
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(*restored, expected);
}

TEST(RestoreMaskedTitle, ATitleReadMaskedAndWrittenBackKeepsItsPassword)
{
    // The digest list confirms a for the whole note, but the body does not hold it yet: at first
    // only the title does.
    Note note = note_with("wifi du salon", {short_digest(a)});
    note.title = "Wifi password: " + a + " (conflit / conflict)";
    const std::string masked = "Wifi password: " + mask + " (conflit / conflict)";
    EXPECT_EQ(restore_masked_title(note, masked).value(), note.title);
    EXPECT_EQ(restore_masked_title(note, "Box: " + masked).value(), "Box: " + note.title);
    EXPECT_EQ(restore_masked_title(note, "Sans mot de passe").value(), "Sans mot de passe");
    // A mask the stored title has no password for: the body's passwords are not the title's.
    note.title = "Wifi";
    // The body now holds the confirmed password and the title does not, so a restore that searched
    // the whole note would succeed here. The refusal names "titre" where the body's messages give
    // a line number.
    note.body = "password: " + a;
    auto refused = restore_masked_title(note, "Wifi " + mask);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "titre : aucun mot de passe enregistré pour ce masque (« Wifi " + mask +
                  " ») : écrire à sa place le mot de passe lui-même, ou un autre texte");
}

} // namespace
