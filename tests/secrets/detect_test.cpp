/*
 * Pins down which parts of a text detect_secrets reports, with their exact byte ranges, and which
 * strings looks_like_email accepts. Most cases are rows of tables that run through a single
 * parameterized test: one table for values that follow a known label, one for words that stand out
 * by themselves, one for texts of several lines. Separate tests cover the order of the hits,
 * broken UTF-8 and the shape of an address.
 */
#include "secrets/detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tesmora::secrets::detect_secrets;
using tesmora::secrets::looks_like_email;
using tesmora::secrets::SecretHit;
using tesmora::secrets::SecretKind;

namespace {

constexpr auto Password = SecretKind::Password;
constexpr auto UserName = SecretKind::UserName;
constexpr auto Email = SecretKind::Email;

// One row of the tables. The fields of a hit are its value, start, end, whether a label announced
// it, and its kind. Start and end count bytes, not characters, and end is one past the last byte:
// in the guillemets row the opening mark takes bytes 6 and 7, so abc runs from 8 to 11.
struct DetectCase
{
    std::string name;
    std::string text;
    std::vector<SecretHit> hits;
};

// GoogleTest finds this function by its name and argument type and prints the row's name in place
// of its raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name;
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within a table.
std::string case_name(const ::testing::TestParamInfo<DetectCase>& info)
{
    return info.param.name;
}

class DetectSecrets : public ::testing::TestWithParam<DetectCase>
{
};

TEST_P(DetectSecrets, FindsTheHits)
{
    const DetectCase& c = GetParam();
    const std::vector<SecretHit> hits = detect_secrets(c.text);
    // Stops on a different count, because the loop reads both lists at the same index.
    ASSERT_EQ(hits.size(), c.hits.size()) << c.text;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].value, c.hits[i].value) << i;
        EXPECT_EQ(hits[i].start, c.hits[i].start) << i;
        EXPECT_EQ(hits[i].end, c.hits[i].end) << i;
        EXPECT_EQ(hits[i].labelled, c.hits[i].labelled) << i;
        EXPECT_EQ(hits[i].kind, c.hits[i].kind) << i;
        // Callers replace or highlight the range: it must hold exactly the value.
        EXPECT_EQ(c.text.substr(hits[i].start, hits[i].end - hits[i].start), hits[i].value) << i;
    }
}

// Values announced by a label before the first separator, a colon or an equals sign. Only the
// first word after it is taken, without its quotes or end punctuation: "pin: 1234 5678" gives
// 1234. The label may end with a known one, but as a whole word and within a length limit: 23
// bytes pass and 29 don't, and passkey is not key. The value can overrule the label on the kind,
// so an address after "password =" is an Email. Even a single character is reported here, unlike
// in the next table.
INSTANTIATE_TEST_SUITE_P(
    Labelled, DetectSecrets,
    ::testing::Values(
        DetectCase{
            "french_label_once", "Mot de passe : Xy7#kq9Lm2!", {{"Xy7#kq9Lm2!", 15, 26, true, Password}}},
        DetectCase{"bullet_code_secret", "\u2022 code secret: 4821", {{"4821", 17, 21, true, Password}}},
        DetectCase{"pin_equals", "PIN=4821", {{"4821", 4, 8, true, Password}}},
        DetectCase{"client", "Client : 12345", {{"12345", 9, 14, true, UserName}}},
        DetectCase{"id", "id: 42", {{"42", 4, 6, true, UserName}}},
        DetectCase{"user_equals", "user = admin", {{"admin", 7, 12, true, UserName}}},
        DetectCase{"quoted_value", "mot de passe: 'Secret99'.", {{"Secret99", 15, 23, true, Password}}},
        DetectCase{"guillemets", "mdp : \u00ababc\u00bb", {{"abc", 8, 11, true, Password}}},
        DetectCase{"first_word_only", "pin: 1234 5678", {{"1234", 5, 9, true, Password}}},
        DetectCase{"nothing_after_label", "password:", {}},
        DetectCase{"blank_after_label", "password:   ", {}},
        DetectCase{"punctuation_only_value", "password: '.'", {}},
        DetectCase{"label_of_23_bytes", "le nouveau mot de passe: x", {{"x", 25, 26, true, Password}}},
        DetectCase{"label_of_29_bytes", "mon tout nouveau mot de passe: x", {}},
        DetectCase{"only_first_separator", "Note: password: abc", {}},
        DetectCase{"user_label_email",
                   "login: jean.dupont@example.com",
                   {{"jean.dupont@example.com", 7, 30, true, Email}}},
        DetectCase{"password_label_email", "password = a@b.fr", {{"a@b.fr", 11, 17, true, Email}}},
        DetectCase{"identifiant", "Identifiant = jdupont", {{"jdupont", 14, 21, true, UserName}}},
        DetectCase{
            "typographic_apostrophe", "Nom d\u2019utilisateur : marie", {{"marie", 22, 27, true, UserName}}},
        DetectCase{"code_d_acces", "Code d\u2019acc\u00e8s: 9911", {{"9911", 17, 21, true, Password}}},
        DetectCase{"cle_with_accent", "Cl\u00e9: abc", {{"abc", 6, 9, true, Password}}},
        DetectCase{"ends_with_space_label", "API key: sk1", {{"sk1", 9, 12, true, Password}}},
        DetectCase{"word_ending_is_no_label", "passkey: sk1", {}},
        DetectCase{"marker_stripped", "- **mdp : 1234", {{"1234", 10, 14, true, Password}}},
        DetectCase{"password_before_user", "user password: hunter", {{"hunter", 15, 21, true, Password}}},
        DetectCase{"english_username", "Username: bob", {{"bob", 10, 13, true, UserName}}},
        // Lower-casing grows the first character and shrinks the last: same length, shifted middle.
        DetectCase{"shift_within_line", "\u023a mdp: Ab \u2126", {{"Ab", 8, 10, true, Password}}},
        // The labelled value is not reported again as a word of its own.
        DetectCase{"no_second_report", "pwd: Ab1!x?yz", {{"Ab1!x?yz", 5, 13, true, Password}}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(
    Unlabelled, DetectSecrets,
    ::testing::Values(
        DetectCase{
            "unknown_label", "Mon mot de passe wifi: Ab1!x?yz", {{"Ab1!x?yz", 23, 31, false, Password}}},
        DetectCase{"three_classes", "cl\u00e9 Abcdef1234 ici", {{"Abcdef1234", 5, 15, false, Password}}},
        DetectCase{"two_classes_long", "abcdefgh12345", {{"abcdefgh12345", 0, 13, false, Password}}},
        DetectCase{"two_classes_short", "abcde12345", {}}, DetectCase{"upper_only", "ABCDEFGHIJ", {}},
        DetectCase{"one_digit_two_classes", "abcdefghijk1", {}},
        DetectCase{"digits_and_symbols_no_letter", "12_34_56_78_90", {}},
        DetectCase{"date", "2024-05-12", {}}, DetectCase{"phone", "+33(0)6.12.34.56", {}},
        DetectCase{"amount", "1.234,56\u20ac", {}}, DetectCase{"hash_start", "#Ab1!x?yz", {}},
        DetectCase{"slash_start", "/Ab1!x?yz", {}}, DetectCase{"tilde_start", "~Ab1!x?yz", {}},
        DetectCase{"url", "https://Ab1x.example/Q9", {}}, DetectCase{"image_line", "tesmora:Ab1xyz99", {}},
        DetectCase{"markdown_image", "![Ab1xyz99](x)", {}}, DetectCase{"seven_chars", "Ab1!x?y", {}},
        DetectCase{"sixty_five_chars", "Ab1" + std::string(62, 'x'), {}},
        DetectCase{"sixty_four_chars",
                   "Ab1" + std::string(61, 'x'),
                   {{"Ab1" + std::string(61, 'x'), 0, 64, false, Password}}},
        DetectCase{"dotted_capital_i", "\u0130 mdp: 1234", {}},
        DetectCase{"dotted_capital_i_words", "\u0130 mdp: Ab1!x?yz", {{"Ab1!x?yz", 8, 16, false, Password}}},
        DetectCase{"no_break_space", "Wifi\u00a0: Ab1!x?yz", {{"Ab1!x?yz", 8, 16, false, Password}}},
        DetectCase{"narrow_no_break_space", "x\u202fAb1!x?yz", {{"Ab1!x?yz", 4, 12, false, Password}}},
        DetectCase{"guillemet_word", "\u00abAb1!x?yz\u00bb", {{"Ab1!x?yz", 2, 10, false, Password}}},
        DetectCase{"email_word",
                   "\u00e9crire \u00e0 marie@exemple.fr.",
                   {{"marie@exemple.fr", 11, 27, false, Email}}},
        DetectCase{"short_email", "a@b.c", {{"a@b.c", 0, 5, false, Email}}},
        DetectCase{"not_email", "x@y", {}}, DetectCase{"empty", "", {}},
        DetectCase{"white_space", " \t\r\n \n", {}}),
    case_name);

// Offsets count from the start of the whole text, not of the line, and \r\n takes two bytes: the
// first line ends at 9, the second starts at 11, and bob is at 18. Ill-formed bytes are kept in a
// value as they are.
INSTANTIATE_TEST_SUITE_P(
    Lines, DetectSecrets,
    ::testing::Values(DetectCase{"crlf_offsets",
                                 "mdp: 1234\r\nlogin: bob\r\nAb1!x?yz",
                                 {{"1234", 5, 9, true, Password},
                                  {"bob", 18, 21, true, UserName},
                                  {"Ab1!x?yz", 23, 31, false, Password}}},
                      DetectCase{"trailing_newline", "pin: 12\n", {{"12", 5, 7, true, Password}}},
                      DetectCase{
                          "ill_formed_bytes",
                          "\xff\xfe mdp: \xc3 Ab1!x?yz\xff",
                          {{"\xc3", 8, 9, true, Password}, {"Ab1!x?yz\xff", 10, 19, false, Password}}}),
    case_name);

TEST(DetectSecrets, LabelledHitComesBeforeTheWordsOfItsLine)
{
    // The label is "x ab1!x?yz pwd", which names a password; its value comes first, then the
    // other words of the line in order.
    const auto hits = detect_secrets("x Ab1!x?yz pwd: 42 Zz9!zz9!");
    // The hits are therefore not sorted by position: they start at 16, 2 and 19. Code that
    // replaces ranges one after another can't rely on their order.
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].value, "42");
    EXPECT_TRUE(hits[0].labelled);
    EXPECT_EQ(hits[1].value, "Ab1!x?yz");
    EXPECT_EQ(hits[2].value, "Zz9!zz9!");
}

TEST(DetectSecrets, IllFormedTextNeverBreaksOffsets)
{
    // Holds stray bytes and two characters cut short, one at the start of a line and one as the
    // value of a label at the very end.
    const std::string text = "\xff\xfe mdp: \xc3 Ab1!x?yz\xff\n\xe2\x82 pin=\xf0\x9f\x98";
    for (const SecretHit& hit : detect_secrets(text)) {
        // substr shortens a length that runs past the end, so an end beyond the text could go
        // unnoticed in the comparison below.
        ASSERT_LE(hit.end, text.size());
        EXPECT_EQ(text.substr(hit.start, hit.end - hit.start), hit.value);
    }
}

TEST(LooksLikeEmail, FollowsTheShapeOfAnAddress)
{
    const std::pair<std::string, bool> cases[] = {
        {"a@b.c", true},    {"jean.dupont+notes@mail.example.org", true},
        {"a@b@c.d", true},  {"\u00e9l\u00e8ve@\u00e9cole.fr", true},
        {"@b.c", false},    {"a@", false},
        {"a@.b", false},    {"a@b", false},
        {"a@b.c.", false},  {"a b@c.d", false},
        {"a!b@c.d", false}, {"", false},
        {"plain", false},   {"a_b%c-d@x.y", true},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(looks_like_email(value), expected) << value;
    }
}

} // namespace
