#include "remember/date_finder.h"

#include "analysis/unicode.h"
#include "remember/decimal.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <vector>

namespace tesmora::remember {

namespace {

using analysis::decode_at;
using analysis::decode_before;
using analysis::is_alphanumeric;

// A keyword names either a number of days from today or the next such weekday (today included).
struct Keyword
{
    std::string_view word;
    bool weekday;
    int value; // days ahead, or the weekday (Monday = 0)
};

constexpr std::array keywords{
    Keyword{"today", false, 0},        Keyword{"tonight", false, 0},
    Keyword{"aujourd'hui", false, 0},  Keyword{"aujourd\u2019hui", false, 0},
    Keyword{"demain", false, 1},       Keyword{"tomorrow", false, 1},
    Keyword{"après-demain", false, 2}, Keyword{"lundi", true, 0},
    Keyword{"monday", true, 0},        Keyword{"mardi", true, 1},
    Keyword{"tuesday", true, 1},       Keyword{"mercredi", true, 2},
    Keyword{"wednesday", true, 2},     Keyword{"jeudi", true, 3},
    Keyword{"thursday", true, 3},      Keyword{"vendredi", true, 4},
    Keyword{"friday", true, 4},        Keyword{"samedi", true, 5},
    Keyword{"saturday", true, 5},      Keyword{"dimanche", true, 6},
    Keyword{"sunday", true, 6},
};

constexpr std::array<std::string_view, 12> french_month_prefixes{"janv", "févr", "mars", "avr", "mai", "juin",
                                                                 "juil", "août", "sept", "oct", "nov", "déc"};
constexpr std::array<std::string_view, 12> english_month_prefixes{"jan", "feb", "mar", "apr", "may", "jun",
                                                                  "jul", "aug", "sep", "oct", "nov", "dec"};

// The word without the characters at either end for which `keep` is false.
template <typename Keep> std::string_view trim_unless(std::string_view word, Keep keep)
{
    std::size_t begin = 0;
    std::size_t end = word.size();
    while (begin < end) {
        const auto c = decode_at(word, begin);
        if (keep(c.cp)) break;
        begin += c.len;
    }
    while (end > begin) {
        const auto c = decode_before(word, end);
        if (keep(c.cp)) break;
        end -= c.len;
    }
    return word.substr(begin, end - begin);
}

std::string_view clean_date_word(std::string_view word)
{
    return trim_unless(word,
                       [](char32_t c) { return is_alphanumeric(c) || c == '\'' || c == '-' || c == '/'; });
}

std::string_view clean_time_word(std::string_view word)
{
    return trim_unless(word, [](char32_t c) { return is_alphanumeric(c) || c == ':'; });
}

// The pieces of a word between the separators, as far as the fourth: a date word has two or three.
struct Pieces
{
    std::array<std::string_view, 4> piece;
    std::size_t count = 0; // 4 for four or more
};

Pieces split_at(std::string_view text, char sep)
{
    Pieces parts;
    std::size_t start = 0;
    while (parts.count < parts.piece.size()) {
        const std::size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.piece[parts.count++] = text.substr(start);
            break;
        }
        parts.piece[parts.count++] = text.substr(start, at - start);
        start = at + 1;
    }
    return parts;
}

bool all_ascii_digits(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool has_ascii_digit(std::string_view text)
{
    return std::ranges::any_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A day and month without a year: this year's, unless that lies more than 60 days back, then next
// year's (none when that day does not exist).
std::optional<Date> nearest_date(uint32_t day, uint32_t month, Date today)
{
    const int this_year = static_cast<int>(today.year());
    const auto date = make_date(this_year, month, day);
    if (!date) return std::nullopt;
    if (days_between(add_days(today, -60), *date) < 0) return make_date(this_year + 1, month, day);
    return date;
}

// The date that the word at position i gives. The first rule that matches the word's shape decides:
// an ISO date or a day/month that does not exist gives none, without trying the later rules.
std::optional<Date> date_of_word(const std::vector<std::string_view>& words, std::size_t i, Date today)
{
    const std::string_view word = clean_date_word(words[i]);

    for (const Keyword& k : keywords) {
        if (word != k.word) continue;
        if (!k.weekday) return add_days(today, k.value);
        const int ahead = (k.value - static_cast<int>(weekday_from_monday(today)) + 7) % 7;
        return add_days(today, ahead);
    }

    if (const auto parts = split_at(word, '-'); parts.count == 3 && parts.piece[0].size() == 4) {
        const auto y = read_i32(parts.piece[0]);
        const auto m = read_u32(parts.piece[1]);
        const auto d = read_u32(parts.piece[2]);
        if (!y || !m || !d) return std::nullopt;
        return make_date(*y, *m, *d);
    }

    // The rules below read numbers: a word with no digit, next to a word with none, gives no date.
    const bool has_next = i + 1 < words.size();
    const bool next_has_digit = has_next && has_ascii_digit(words[i + 1]);
    const bool word_has_digit = has_ascii_digit(word);
    if (!word_has_digit && !next_has_digit) return std::nullopt;

    if (const auto parts = word_has_digit ? split_at(word, '/') : Pieces{};
        parts.count == 2 || parts.count == 3) {
        bool digits = true;
        for (std::size_t p = 0; p < parts.count; ++p)
            digits = digits && all_ascii_digits(parts.piece[p]);
        if (digits) {
            const auto d = read_u32(parts.piece[0]);
            const auto m = read_u32(parts.piece[1]);
            if (!d || !m) return std::nullopt;
            if (parts.count == 2) return nearest_date(*d, *m, today);
            auto y = read_i32(parts.piece[2]);
            if (!y) return std::nullopt;
            const int64_t year = *y <= 99 ? int64_t{*y} + 2000 : *y;
            return make_date(year, *m, *d);
        }
    }

    if (const auto d = word_has_digit ? day_number_from_word(word) : std::nullopt; d && has_next) {
        if (const auto m = month_from_word(words[i + 1])) return nearest_date(*d, *m, today);
    }
    if (const auto m = next_has_digit ? month_from_word(word) : std::nullopt) {
        const std::string_view next =
            trim_unless(words[i + 1], [](char32_t c) { return is_alphanumeric(c); });
        if (const auto d = day_number_from_word(next)) return nearest_date(*d, *m, today);
    }
    return std::nullopt;
}

struct TimeOfDay
{
    uint32_t hour;
    uint32_t minute;
};

// The time written in the four words from the date word on; the first word that looks like a time
// ends the search, whether its time reads or not.
std::optional<TimeOfDay> time_near(const std::vector<std::string_view>& words, std::size_t i)
{
    for (std::size_t k = i; k < words.size() && k < i + 4; ++k) {
        const std::string_view w = clean_time_word(words[k]);
        if (const std::size_t at = w.find_first_of("h:"); at != std::string_view::npos) {
            const auto hour = read_u32(w.substr(0, at));
            if (!hour) return std::nullopt;
            const std::string_view rest = w.substr(at + 1);
            const auto minute = rest.empty() ? std::optional<uint32_t>(0) : read_u32(rest);
            if (!minute || *hour > 23 || *minute > 59) return std::nullopt;
            return TimeOfDay{*hour, *minute};
        }
        const bool pm = w.ends_with("pm");
        if (w.size() >= 2 && (pm || w.ends_with("am"))) {
            const auto n = read_u32(w.substr(0, w.size() - 2));
            if (!n) return std::nullopt;
            return TimeOfDay{*n % 12 + (pm ? 12 : 0), 0};
        }
    }
    return std::nullopt;
}

// What every rule needs: a digit, or a keyword. A keyword's letters are ASCII letters of the text,
// in either case, standing together between other characters (in "après-demain" and
// "aujourd'hui" the pieces "demain" and "aujourd"), unless the text holds İ, which lower-cases to an
// i and a combining dot, or the Kelvin sign. Most task lines hold neither and are passed over
// without being lower-cased and cut into words.
constexpr std::array<std::string_view, 19> keyword_letters{
    "today",  "tonight", "aujourd",  "demain",    "tomorrow", "lundi",    "monday",
    "mardi",  "tuesday", "mercredi", "wednesday", "jeudi",    "thursday", "vendredi",
    "friday", "samedi",  "saturday", "dimanche",  "sunday"};

bool may_name_a_date(std::string_view text)
{
    if (text.find("\xC4\xB0") != std::string_view::npos ||
        text.find("\xE2\x84\xAA") != std::string_view::npos)
        return true;
    char run[16];
    std::size_t length = 0;
    bool too_long = false;
    auto run_is_keyword = [&] {
        const std::string_view letters(run, length);
        return !too_long && length > 0 &&
               std::find(keyword_letters.begin(), keyword_letters.end(), letters) != keyword_letters.end();
    };
    for (char c : text) {
        if (c >= '0' && c <= '9') return true;
        const bool capital = c >= 'A' && c <= 'Z';
        if (capital || (c >= 'a' && c <= 'z')) {
            if (length < sizeof run)
                run[length++] = capital ? static_cast<char>(c - 'A' + 'a') : c;
            else
                too_long = true;
            continue;
        }
        if (run_is_keyword()) return true;
        length = 0;
        too_long = false;
    }
    return run_is_keyword();
}

// The words of a lower-cased text, cut where analysis::split_date_words cuts them, into `words`.
void split_date_words(std::string_view text, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto c = decode_at(text, pos);
        if (c.cp == ',' || c.cp == '(' || c.cp == ')' || analysis::is_white_space(c.cp)) {
            if (pos > start) words.push_back(text.substr(start, pos - start));
            start = pos + c.len;
        }
        pos += c.len;
    }
    if (pos > start) words.push_back(text.substr(start, pos - start));
}

// The text lowered as analysis::to_lower lowers it, into `out`, when every character it holds
// beyond ASCII is one of French text (Latin-1 letters and signs, œ and Œ, general punctuation),
// which lower-case one by one to a character of the same length; false, with `out` of no meaning,
// for any other.
bool lower_french_text(std::string_view text, std::string& out)
{
    out.assign(text);
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(out[at]); };
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = byte(i);
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c - 'A' + 'a');
            continue;
        }
        if (i + 1 >= out.size()) return false;
        const unsigned char next = byte(i + 1);
        if (c == 0xC2 && next >= 0x80 && next <= 0xBF) {
            // U+0080 to U+00BF: signs, none of them a capital.
        } else if (c == 0xC3 && next >= 0x80 && next <= 0xBF) {
            // U+00C0 to U+00DE but U+00D7 (×) are capitals 0x20 below their small letters.
            if (next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
        } else if (c == 0xC5 && (next == 0x92 || next == 0x93)) {
            out[i + 1] = static_cast<char>(0x93); // Œ, œ
        } else if (c == 0xE2 && i + 2 < out.size() && (next == 0x80 || next == 0x81) &&
                   (byte(i + 2) & 0xC0) == 0x80) {
            ++i; // U+2000 to U+207F: spaces and punctuation.
        } else {
            return false;
        }
        ++i;
    }
    return true;
}

} // namespace

std::optional<FoundDue> find_due_in_text(std::string_view text, Date today)
{
    if (!may_name_a_date(text)) return std::nullopt;
    // Each thread's last lowered text and words are kept, so that the lines read one after another
    // allocate nothing.
    thread_local std::string lower;
    thread_local std::vector<std::string_view> words;
    if (!lower_french_text(text, lower)) lower = analysis::to_lower(text);
    split_date_words(lower, words);

    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto date = date_of_word(words, i, today);
        if (!date) continue;
        FoundDue due{*date};
        if (const auto time = time_near(words, i)) {
            due.timed = true;
            due.hour = static_cast<uint8_t>(time->hour);
            due.minute = static_cast<uint8_t>(time->minute);
        }
        return due;
    }
    return std::nullopt;
}

std::string due_text(const FoundDue& due)
{
    if (!due.timed) return format_date(due.date);
    return fmt::format("{}T{:02}:{:02}", format_date(due.date), due.hour, due.minute);
}

std::optional<std::string> find_date_in_text(std::string_view text, Date today)
{
    if (const auto due = find_due_in_text(text, today)) return due_text(*due);
    return std::nullopt;
}

std::optional<uint32_t> day_number_from_word(std::string_view word)
{
    for (std::string_view suffix : {"er", "st", "nd", "th"}) {
        while (word.ends_with(suffix))
            word.remove_suffix(suffix.size());
    }
    return read_u32(word);
}

std::optional<unsigned> month_from_word(std::string_view word)
{
    while (word.ends_with('.'))
        word.remove_suffix(1);
    if (word.size() < 3) return std::nullopt;
    // Written without their accents, "fevr", "aout" and "dec" are the French months all the same.
    if (word.starts_with("fevr")) return 2;
    if (word.starts_with("aout")) return 8;
    if (word.starts_with("dec")) return 12;
    for (unsigned m = 0; m < 12; ++m) {
        if (word.starts_with(french_month_prefixes[m]) || word.starts_with(english_month_prefixes[m])) {
            return m + 1;
        }
    }
    return std::nullopt;
}

} // namespace tesmora::remember
