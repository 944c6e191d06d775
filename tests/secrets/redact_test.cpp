/*
 * Checks that confirmed passwords are replaced by a fixed mask wherever a note's text is shown:
 * body, title, preview and task lines. A note carries digests of the values answered about, in
 * secrets.yes and secrets.no, and a password is masked when its digest is in the yes list. The
 * tests build such notes with note_with and compare the whole resulting text, so that what
 * surrounds a password is checked too.
 */
#include "secrets/redact.h"

#include "records/records.h"
#include "secrets/digest.h"

#include <gtest/gtest.h>

using tesmora::records::Note;
using tesmora::secrets::password_mask;
using tesmora::secrets::redact_note_body;
using tesmora::secrets::redacted_display_title;
using tesmora::secrets::redacted_preview;
using tesmora::secrets::short_digest;

namespace {

// A std::string, so that it can be joined to the literals below with +.
const std::string mask = password_mask;

// Leaves the title unset; tests that need one set it afterwards. The lists take digests, not the
// values.
Note note_with(std::string body, std::vector<std::string> yes, std::vector<std::string> no = {})
{
    Note note;
    note.body = std::move(body);
    note.secrets.yes = std::move(yes);
    note.secrets.no = std::move(no);
    return note;
}

TEST(RedactNoteBody, MasksOnlyConfirmedPasswords)
{
    // One digest masks both places where the value stands, with a known label and without, and the
    // full stop after the second stays.
    const Note note = note_with("Wifi : Ab1!x?yz\nBanque : Zz9!zz9!\nmdp: Ab1!x?yz.",
                                {short_digest("Ab1!x?yz")}, {short_digest("Zz9!zz9!")});
    EXPECT_EQ(redact_note_body(note), "Wifi : " + mask + "\nBanque : Zz9!zz9!\nmdp: " + mask + ".");
}

// The kind of a hit counts before its digest: a user name or an address stays readable even when
// it is in the yes list.
TEST(RedactNoteBody, KeepsUserNamesAndAddressesEvenWhenTheirDigestIsConfirmed)
{
    const Note note =
        note_with("login: bob\nmarie@exemple.fr\nmdp: hunter2",
                  {short_digest("bob"), short_digest("marie@exemple.fr"), short_digest("hunter2")});
    EXPECT_EQ(redact_note_body(note), "login: bob\nmarie@exemple.fr\nmdp: " + mask);
}

TEST(RedactNoteBody, KeepsTheRestOfMultiByteTextIntact)
{
    // The mask is 24 bytes long and the first password 8, so replacing it moves the rest of the
    // text by 16 bytes. The second password is masked in the right place only if that shift is
    // allowed for.
    const Note note = note_with("\u00c9t\u00e9\u00a0\u2192 Ab1!x?yz \u00ab Xy7#kq9Lm2! \u00bb fin",
                                {short_digest("Ab1!x?yz"), short_digest("Xy7#kq9Lm2!")});
    EXPECT_EQ(redact_note_body(note),
              "\u00c9t\u00e9\u00a0\u2192 " + mask + " \u00ab " + mask + " \u00bb fin");
}

TEST(RedactNoteBody, LeavesABodyWithoutConfirmedPasswordsUnchanged)
{
    EXPECT_EQ(redact_note_body(note_with("mdp: Ab1!x?yz", {})), "mdp: Ab1!x?yz");
    EXPECT_EQ(redact_note_body(note_with("mdp: Ab1!x?yz", {"0000000000000000"})), "mdp: Ab1!x?yz");
    // The digest of an empty string must not put a mask into an empty body.
    EXPECT_EQ(redact_note_body(note_with("", {short_digest("")})), "");
}

TEST(RedactNoteBody, MaskIsEightBullets)
{
    EXPECT_EQ(mask, "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    // Eight bullets of three bytes each. The length is the same for every password, so it tells
    // nothing about the one it hides.
    EXPECT_EQ(mask.size(), 24u);
}

TEST(RedactedTexts, ConfirmedPasswordsNeverShowInTitlesOrPreviews)
{
    const Note note = note_with("mot de passe : Zk8#qLm2vP\nautre ligne", {short_digest("Zk8#qLm2vP")});
    // Without a title of its own, the note shows the first line of its body, masked. In the
    // preview below, the line break becomes a space.
    EXPECT_EQ(redacted_display_title(note), "mot de passe : ••••••••");
    EXPECT_EQ(redacted_preview(note, 90), "mot de passe : •••••••• autre ligne");
    // A password cut by the 90th character shows only bullets up to the cut.
    Note late = note_with(std::string(80, 'a') + " password: Zk8#qLm2vP", {short_digest("Zk8#qLm2vP")});
    late.title = "  Titre ";
    const std::string preview = redacted_preview(late, 90);
    EXPECT_EQ(preview.find("Zk8"), std::string::npos);
    EXPECT_EQ(redacted_display_title(late), "Titre");
}

} // namespace

namespace {

using tesmora::secrets::masked_task_lines;
using tesmora::secrets::redacted_title;

TEST(RedactedTexts, ATitleTheUserTypedIsMaskedAsTheBodyIs)
{
    // The title holds the password the body confirmed; a typed title is masked where it is shown,
    // kept as typed otherwise (spaces included).
    Note note = note_with("wifi du salon", {short_digest("Zq7vK2pLm9xR")});
    // The body doesn't contain the password: the digest in the note is enough to have it masked in
    // the title.
    note.title = " Wifi password: Zq7vK2pLm9xR (conflit / conflict) ";
    EXPECT_EQ(redacted_title(note), " Wifi password: " + mask + " (conflit / conflict) ");
    EXPECT_EQ(redacted_display_title(note), "Wifi password: " + mask + " (conflit / conflict)");
    // A value that is only declared not secret, or not answered about, stays.
    note.secrets.yes.clear();
    // The digest moves from yes to no, which leaves the same title unmasked.
    note.secrets.no = {short_digest("Zq7vK2pLm9xR")};
    EXPECT_EQ(redacted_display_title(note), "Wifi password: Zq7vK2pLm9xR (conflit / conflict)");
}

TEST(MaskedTaskLines, MaskTheTextsAndKeepTheLinesOfTheBody)
{
    const std::vector<std::string> confirmed = {short_digest("Kx9!mQ2#pz")};
    struct Case
    {
        std::string body;
        std::vector<tesmora::analysis::TaskLine> expected;
    };
    const Case cases[] = {
        {"courses\n- [ ] changer le code Kx9!mQ2#pz demain\n\n- [x] code: Kx9!mQ2#pz",
         {{"changer le code " + mask + " demain", 1, false}, {"code: " + mask, 3, true}}},
        // Another password of the same look, not confirmed, stays as written.
        {"- [ ] Kx9!mQ2#pz puis Zz9!zz9!zz", {{mask + " puis Zz9!zz9!zz", 0, false}}},
        {"pas de tâche Kx9!mQ2#pz", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(masked_task_lines(c.body, confirmed), c.expected) << c.body;
        // Without confirmed passwords the lines are those of the body.
        EXPECT_EQ(masked_task_lines(c.body, {}), tesmora::analysis::task_lines(c.body)) << c.body;
    }
}

} // namespace
