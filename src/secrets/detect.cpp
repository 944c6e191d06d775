/*
 * Finds passwords, user names and e-mail addresses line by line. detect_secrets cuts the text into
 * lines and gives each to labelled_value first, then to judge_words, which gets the labelled hit
 * so as not to report the same bytes again. Both find words by white space, peel them with
 * strip_value and work in line positions, adding the line's offset only when they make a hit.
 * Nothing is kept from one line to the next.
 */
#include "secrets/detect.h"

#include "analysis/unicode.h"

#include <array>
#include <cstdint>
#include <optional>

namespace tesmora::secrets {

namespace {

using analysis::decode_at;
using analysis::DecodedChar;
using analysis::is_white_space;

// Compared with labels already lower-cased, so an entry with a capital would never match. An entry
// must also fit in max_label_bytes.
constexpr std::array<std::string_view, 24> password_labels = {
    "mot de passe",
    "mot-de-passe",
    "motdepasse",
    "password",
    "passwd",
    "passcode",
    "pwd",
    "mdp",
    "pass",
    "pw",
    "nip",
    "pin",
    "secret",
    "token",
    "jeton",
    "cl\u00e9",
    "key",
    "code",
    "code d'acc\u00e8s",
    "code d\u2019acc\u00e8s",
    "access code",
    "code secret",
    "passphrase",
    "phrase de passe",
};

constexpr std::array<std::string_view, 16> user_name_labels = {
    "username",
    "user name",
    "utilisateur",
    "nom d'utilisateur",
    "nom d\u2019utilisateur",
    "usager",
    "identifiant",
    "login",
    "user",
    "compte",
    "account",
    "id",
    "user id",
    "no client",
    "num\u00e9ro de client",
    "client",
};

// The longest label known takes 19 bytes, which leaves a little room for a word before it; a
// longer run of text before a separator is taken for prose.
constexpr std::size_t max_label_bytes = 24;
// Lower-casing shrinks a character to a third of its bytes at most (the Kelvin sign becomes "k").
constexpr std::size_t max_raw_label_bytes = 3 * max_label_bytes;
constexpr std::size_t min_password_chars = 8;
constexpr std::size_t max_password_chars = 64;

constexpr std::string_view left_guillemet = "\u00ab";
constexpr std::string_view right_guillemet = "\u00bb";
constexpr std::string_view bullet = "\u2022";
constexpr std::string_view euro = "\u20ac";

// A set of ASCII characters, tested in one step: the sets below are tried on every word.
class AsciiSet
{
public:
    // Bit c & 63 of word c >> 6 stands for c: "A" (65) is bit 1 of word 1. The characters must be
    // ASCII, as a byte from 128 up would index past bits_.
    constexpr explicit AsciiSet(std::string_view chars)
    {
        for (char c : chars) {
            bits_[static_cast<unsigned char>(c) >> 6] |= uint64_t{1} << (c & 63);
        }
    }
    // The bound is tested first: it keeps the index within the two words and makes every character
    // beyond ASCII a non-member.
    constexpr bool contains(char32_t c) const { return c < 128 && (bits_[c >> 6] >> (c & 63)) & 1; }

private:
    uint64_t bits_[2] = {0, 0};
};

constexpr AsciiSet leading_quotes("\"'(<[");
constexpr AsciiSet trailing_punctuation(".,;)\"']>:");
constexpr AsciiSet number_like("0123456789 $()+,-./:");
constexpr AsciiSet email_punctuation("@._%+-");

// Removes the quoting and punctuation around a value, keeping track of where it now starts.
struct Span
{
    std::size_t start = 0;
    std::size_t end = 0;
};

// Moves only the bounds, so positions stay those of the line. Each loop goes on until nothing
// matches, so nested marks go too: ("abc"). becomes abc. Guillemets take several bytes and are
// compared whole. A span of nothing but such marks comes back empty, which callers must test.
Span strip_value(std::string_view line, Span span)
{
    while (span.start < span.end) {
        const std::string_view rest = line.substr(span.start, span.end - span.start);
        if (leading_quotes.contains(static_cast<unsigned char>(rest.front()))) {
            span.start += 1;
        } else if (rest.starts_with(left_guillemet)) {
            span.start += left_guillemet.size();
        } else {
            break;
        }
    }
    while (span.start < span.end) {
        const std::string_view rest = line.substr(span.start, span.end - span.start);
        if (trailing_punctuation.contains(static_cast<unsigned char>(rest.back()))) {
            span.end -= 1;
        } else if (rest.ends_with(right_guillemet)) {
            span.end -= right_guillemet.size();
        } else {
            break;
        }
    }
    return span;
}

// True for the known label itself or for one ending in a space and that label: "wifi password"
// names "password", but "monkey" does not name "key". The size test comes first so that the index
// of the space cannot wrap below zero.
bool names_label(std::string_view label, std::string_view known)
{
    if (label == known) {
        return true;
    }
    return label.size() > known.size() && label.ends_with(known) &&
           label[label.size() - known.size() - 1] == ' ';
}

template <std::size_t N>
bool names_one_of(std::string_view label, const std::array<std::string_view, N>& known)
{
    for (std::string_view k : known) {
        if (names_label(label, k)) {
            return true;
        }
    }
    return false;
}

// List markers and emphasis before the label are dropped, so "- **Login" is read as "login".
// Passwords are tried before user names, so a label that could name both counts as a password.
std::optional<SecretKind> label_kind(std::string_view raw_label)
{
    std::string_view label = analysis::trim(raw_label);
    while (!label.empty()) {
        if (label.front() == ' ' || label.front() == '*' || label.front() == '-') {
            label.remove_prefix(1);
        } else if (label.starts_with(bullet)) {
            label.remove_prefix(bullet.size());
        } else {
            break;
        }
    }
    // A marker may be followed by white space other than the plain space the loop removes.
    label = analysis::trim(label);
    // A cheap bound before to_lower makes its copy; the exact limit is tested on the lower-cased
    // form below.
    if (label.size() > max_raw_label_bytes) {
        return std::nullopt;
    }
    const std::string lower = analysis::to_lower(label);
    if (lower.size() > max_label_bytes) {
        return std::nullopt;
    }
    if (names_one_of(lower, password_labels)) {
        return SecretKind::Password;
    }
    if (names_one_of(lower, user_name_labels)) {
        return SecretKind::UserName;
    }
    return std::nullopt;
}

// The value after a label and its separator, in line positions.
std::optional<SecretHit> labelled_value(std::string_view line, std::size_t line_offset)
{
    // Lower-casing never makes or removes a ":" or "=", so the separator is looked for in the line
    // as written and the value's position is read there too.
    const std::size_t sep = line.find_first_of(":=");
    if (sep == std::string_view::npos) {
        return std::nullopt;
    }
    // Only the first separator of the line counts: in "note : code = x" the label is "note", and
    // no labelled value is found.
    const auto kind = label_kind(line.substr(0, sep));
    if (!kind) {
        return std::nullopt;
    }
    // Offsets in a line whose lower-cased form has another length would not hold for the line.
    if (analysis::lower_case_size(line) != line.size()) {
        return std::nullopt;
    }
    const std::string_view after = line.substr(sep + 1);
    // The bytes trim_start drops are the white space after the separator. For "pwd: abc", sep is 3
    // and one byte is dropped, so start is 3 + 1 + 1 = 5, the "a".
    std::size_t start = sep + 1 + (after.size() - analysis::trim_start(after).size());
    std::size_t end = start;
    while (end < line.size()) {
        const DecodedChar c = decode_at(line, end);
        if (is_white_space(c.cp)) {
            break;
        }
        end += c.len;
    }
    const Span value = strip_value(line, {start, end});
    // Nothing follows the separator, or only quotes and punctuation do.
    if (value.start == value.end) {
        return std::nullopt;
    }
    // The label is evidence enough: the value is not put through looks_like_password, so a short
    // "pin: 1234" is a hit too.
    SecretHit hit;
    hit.value = std::string(line.substr(value.start, value.end - value.start));
    hit.start = line_offset + value.start;
    hit.end = line_offset + value.end;
    hit.labelled = true;
    // The shape of an address wins over whatever the label says.
    hit.kind = looks_like_email(hit.value) ? SecretKind::Email : *kind;
    return hit;
}

// Amounts, dates and the like, which would otherwise count as digits with symbols. The euro sign
// is matched whole, since its bytes are not in the ASCII set.
bool is_number_like(std::string_view word)
{
    for (std::size_t pos = 0; pos < word.size();) {
        if (word.substr(pos).starts_with(euro)) {
            pos += euro.size();
            continue;
        }
        if (!number_like.contains(static_cast<unsigned char>(word[pos]))) {
            return false;
        }
        ++pos;
    }
    return true;
}

// Accepts three classes of characters with a digit, as in "Abcdef12", or two classes in a longer
// word with two digits: "motdepasse12" has 12 characters and passes, "motdepasse1" does not.
bool looks_like_password(std::string_view word)
{
    // Counted in characters, not bytes, so accents do not lengthen a word. The minimum also rules
    // out an empty word before front() is called below.
    const std::size_t chars = analysis::char_count(word);
    if (chars < min_password_chars || chars > max_password_chars) {
        return false;
    }
    if (word.find("://") != std::string_view::npos || word.front() == '#' || word.front() == '/' ||
        word.front() == '~' || word.starts_with("tesmora:") || word.starts_with("![")) {
        return false;
    }
    if (is_number_like(word)) {
        return false;
    }
    bool lower = false;
    bool upper = false;
    bool symbol = false;
    bool letter = false;
    std::size_t digits = 0;
    for (std::size_t pos = 0; pos < word.size();) {
        const DecodedChar c = decode_at(word, pos);
        pos += c.len;
        lower = lower || analysis::is_lowercase(c.cp);
        upper = upper || analysis::is_uppercase(c.cp);
        letter = letter || analysis::is_letter(c.cp);
        symbol = symbol || !analysis::is_alphanumeric(c.cp);
        digits += c.cp >= '0' && c.cp <= '9' ? 1 : 0;
    }
    // With exactly two classes and two digits, one class is the digits; asking for a letter then
    // refuses digits mixed with symbols alone.
    const int classes = int(lower) + int(upper) + int(digits > 0) + int(symbol);
    return (classes >= 3 && digits >= 1) || (classes == 2 && digits >= 2 && chars >= 12 && letter);
}

void judge_words(std::string_view line, std::size_t line_offset, const std::optional<SecretHit>& labelled,
                 std::vector<SecretHit>& hits)
{
    std::size_t pos = 0;
    while (pos < line.size()) {
        // One word: the next run of characters that are not white space.
        std::size_t start = pos;
        while (start < line.size()) {
            const DecodedChar c = decode_at(line, start);
            if (!is_white_space(c.cp)) {
                break;
            }
            start += c.len;
        }
        std::size_t end = start;
        while (end < line.size()) {
            const DecodedChar c = decode_at(line, end);
            if (is_white_space(c.cp)) {
                break;
            }
            end += c.len;
        }
        pos = end;
        // Only white space was left on the line.
        if (start == end) {
            break;
        }
        const Span span = strip_value(line, {start, end});
        if (span.start == span.end) {
            continue;
        }
        const std::size_t word_start = line_offset + span.start;
        const std::size_t word_end = line_offset + span.end;
        // Overlap of half-open ranges, not equality: in "pwd:Abcdef12" the whole run is one word
        // here, while the labelled value is only its end. Without this test the label would be
        // reported as part of a second password.
        if (labelled && word_start < labelled->end && labelled->start < word_end) {
            continue;
        }
        const std::string_view word = line.substr(span.start, span.end - span.start);
        // Tried first, because an address holding a capital and a digit would pass as a password
        // as well.
        if (looks_like_email(word)) {
            hits.push_back({std::string(word), word_start, word_end, false, SecretKind::Email});
        } else if (looks_like_password(word)) {
            hits.push_back({std::string(word), word_start, word_end, false, SecretKind::Password});
        }
    }
}

} // namespace

// Asks for something before the first "@" and, after it, a domain with a dot that is neither its
// first character nor the last of the value. The characters are checked last, decoded one by one,
// so letters beyond ASCII are judged as letters.
bool looks_like_email(std::string_view value)
{
    const std::size_t at = value.find('@');
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    const std::string_view domain = value.substr(at + 1);
    if (domain.empty() || domain.front() == '.' || domain.find('.') == std::string_view::npos ||
        value.back() == '.') {
        return false;
    }
    for (std::size_t pos = 0; pos < value.size();) {
        const DecodedChar c = decode_at(value, pos);
        pos += c.len;
        if (!analysis::is_alphanumeric(c.cp) && !email_punctuation.contains(c.cp)) {
            return false;
        }
    }
    return true;
}

std::vector<SecretHit> detect_secrets(std::string_view text)
{
    std::vector<SecretHit> hits;
    // A text dense with secrets gives a hit every few dozen bytes; growing the list step by step
    // would copy it over and over on a long note.
    hits.reserve(text.size() / 16);
    std::size_t offset = 0;
    while (offset < text.size()) {
        std::size_t next = text.find('\n', offset);
        // One past the line feed, or the end of the text when the last line has none; either way
        // the offset grows and the loop ends.
        next = next == std::string_view::npos ? text.size() : next + 1;
        std::string_view line = text.substr(offset, next - offset);
        // Bytes are removed only at the end, so a position in the line plus offset remains a
        // position in the text.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        const std::optional<SecretHit> labelled = labelled_value(line, offset);
        if (labelled) {
            // Pushed before the line's other words even if it starts after them, so a caller that
            // walks the text forward sorts by start first, as redact_text does.
            hits.push_back(*labelled);
        }
        judge_words(line, offset, labelled, hits);
        offset = next;
    }
    return hits;
}

} // namespace tesmora::secrets
