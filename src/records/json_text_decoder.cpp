/*
 * Turns JSON text into typed values in one forward pass, moving pos_ through text_ as each value
 * is read. The typed readers look at the next non-space byte, hand over to the string, word or
 * number parser, and build a type error from whatever else stands there. Arrays and objects are
 * opened through enter, which pushes a frame and uses up one level of depth. An object is closed
 * by next_key itself, an array by end_seq once next_element has returned false. Between two calls
 * of next_key or next_element the caller must read or skip exactly one value.
 */
#include "records/json_text_decoder.h"

#include "analysis/unicode.h"
#include "records/buffered_value.h"
#include "records/json_messages.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace tesmora::records {

namespace msg = json_messages;

// A parsed number in the narrowest exact form that holds it; kind tells which of u, i and f is
// meaningful. parse_number uses signed_integer for negative values alone, so a reader of unsigned
// values can refuse that kind without looking at i.
struct JsonTextDecoder::Number
{
    enum class Kind { unsigned_integer, signed_integer, floating };
    Kind kind = Kind::unsigned_integer;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0;

    // The number as error messages quote it. It is built from the parsed value, not from the
    // source text, so the original spelling, such as 1e2, is not kept.
    std::string found() const
    {
        switch (kind) {
        case Kind::unsigned_integer:
            return msg::found_integer(u);
        case Kind::signed_integer:
            return msg::found_integer(i);
        case Kind::floating:
            break;
        }
        return msg::found_float(f);
    }
};

namespace {

// JSON's own four white space characters. std::isspace would also accept vertical tab and form
// feed, and it depends on the locale.
bool is_space(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hex_value(unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence starting at `pos` (its first byte >= 0x80), or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos)
{
    // The cast matters: where char is signed, bytes from 0x80 up would compare as negative and
    // miss every range below.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char b0 = byte(pos);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. A stray
    // continuation byte (0x80 to 0xBF) matches no range either and ends in the return of 0.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;  // no overlong forms
        if (b0 == 0xED) high = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        // Below 0x90 the second byte would spell a code point under U+10000, which has a shorter
        // form.
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read, since a sequence cut off by the end of the
    // text would otherwise be read past it.
    if (pos + length > text.size()) return 0;
    // Only the second byte has the narrowed range from above; the third and fourth take the full
    // 0x80 to 0xBF.
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
    return length;
}

} // namespace

// Keeps a view, not a copy, so the text must outlive the reader.
JsonTextDecoder::JsonTextDecoder(std::string_view text) : text_(text) {}

Error JsonTextDecoder::error_at(std::string message, std::size_t index) const
{
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < index && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return Error(fmt::format("{} at line {} column {}", message, line, column));
}

// Places the error on the byte about to be read, hence the one added to pos_. At the end of the
// text there is no such byte, and the place is that of the last one.
Error JsonTextDecoder::peek_error(std::string message) const
{
    return error_at(std::move(message), std::min(pos_ + 1, text_.size()));
}

Error JsonTextDecoder::error(std::string message) const
{
    return peek_error(std::move(message));
}

// Skips white space for good but leaves the byte it returns unread. An empty result means the end
// of the text; comparing it with a character is then simply false, which the callers rely on.
std::optional<unsigned char> JsonTextDecoder::peek_non_space()
{
    while (pos_ < text_.size() && is_space(static_cast<unsigned char>(text_[pos_])))
        ++pos_;
    if (pos_ == text_.size()) return std::nullopt;
    return static_cast<unsigned char>(text_[pos_]);
}

// Steps over the opening bracket the caller has just seen. The count starts at 128 and fails on
// reaching 0, so the 127th open container is accepted and the 128th refused. Whoever pops the
// frame must also give the level back, or a long run of sibling containers would use up the limit.
Result<void> JsonTextDecoder::enter()
{
    if (--remaining_depth_ == 0) return fail(peek_error("recursion limit exceeded"));
    ++pos_;
    frames_.push_back(Frame{});
    return {};
}

// Does not look at what follows the word: for "truex" it succeeds and leaves the x, which the next
// step then refuses as a missing separator or trailing characters.
Result<void> JsonTextDecoder::expect_word(std::string_view word)
{
    for (char c : word) {
        if (pos_ == text_.size()) return fail(peek_error("EOF while parsing a value"));
        if (text_[pos_] != c) return fail(error_at("expected ident", pos_ + 1));
        ++pos_;
    }
    return {};
}

// Expects pos_ on the opening quotation mark and leaves it just past the closing one. Escapes are
// decoded and raw bytes checked as UTF-8 on the way.
Result<std::string> JsonTextDecoder::parse_string()
{
    ++pos_; // the opening quotation mark
    std::string out;
    while (true) {
        // Plain ASCII is gathered as a run and appended in one go; the loop stops at whatever
        // needs a decision: the closing mark, a backslash, a control character or a non-ASCII
        // byte.
        std::size_t run = pos_;
        while (pos_ < text_.size()) {
            auto c = static_cast<unsigned char>(text_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++pos_;
        }
        out.append(text_.substr(run, pos_ - run));
        if (pos_ == text_.size()) return fail(error_at("EOF while parsing a string", pos_));
        auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return out;
        }
        if (c < 0x20) {
            // Counts the control character as read, so that the error points at it. For a raw
            // newline this gives the following line at column 0.
            ++pos_;
            return fail(error_at("control character (\\u0000-\\u001F) found while parsing a string", pos_));
        }
        if (c >= 0x80) {
            std::size_t length = utf8_sequence_length(text_, pos_);
            if (length == 0) return fail(error_at("invalid unicode code point", pos_ + 1));
            out.append(text_.substr(pos_, length));
            pos_ += length;
            continue;
        }
        // A backslash escape.
        ++pos_;
        if (pos_ == text_.size()) return fail(error_at("EOF while parsing a string", pos_));
        char escape = text_[pos_++];
        switch (escape) {
        case '"':
            out.push_back('"');
            break;
        case '\\':
            out.push_back('\\');
            break;
        case '/':
            out.push_back('/');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'u': {
            auto read_hex4 = [&]() -> Result<char32_t> {
                char32_t value = 0;
                for (int i = 0; i < 4; ++i) {
                    if (pos_ == text_.size()) return fail(error_at("EOF while parsing a string", pos_));
                    int digit = hex_value(static_cast<unsigned char>(text_[pos_]));
                    ++pos_;
                    if (digit < 0) return fail(error_at("invalid escape", pos_));
                    value = value * 16 + static_cast<char32_t>(digit);
                }
                return value;
            };
            auto unit = read_hex4();
            if (!unit) return std::unexpected(std::move(unit.error()));
            char32_t cp = *unit;
            // A low surrogate has no meaning without a high one before it, and encoding it alone
            // would put invalid UTF-8 into the result.
            if (cp >= 0xDC00 && cp <= 0xDFFF)
                return fail(error_at("lone leading surrogate in hex escape", pos_));
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                if (text_.substr(pos_, 2) != "\\u") {
                    if (pos_ + 2 > text_.size())
                        return fail(error_at("EOF while parsing a string", text_.size()));
                    return fail(error_at("unexpected end of hex escape", pos_ + 1));
                }
                pos_ += 2;
                auto low = read_hex4();
                if (!low) return std::unexpected(std::move(low.error()));
                if (*low < 0xDC00 || *low > 0xDFFF)
                    return fail(error_at("lone leading surrogate in hex escape", pos_));
                cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
            }
            analysis::append_utf8(out, cp);
            break;
        }
        default:
            return fail(error_at("invalid escape", pos_));
        }
    }
}

// Expects pos_ on a minus sign or a digit. The text is first walked by JSON's grammar, which is
// stricter than std::from_chars, and converted afterwards. Integers stay exact when they fit in 64
// bits; fractions, exponents and larger integers become doubles.
Result<JsonTextDecoder::Number> JsonTextDecoder::parse_number()
{
    std::size_t start = pos_;
    // Yields 0 past the end, which matches no digit, sign, point or exponent letter, so the
    // scanning below needs no bounds checks of its own.
    auto at = [&](std::size_t i) { return i < text_.size() ? static_cast<unsigned char>(text_[i]) : 0; };
    // Required after the minus sign, the point and the exponent mark. It tells a number cut off by
    // the end of the text, as in "1.", from a wrong character, as in "1.x".
    auto need_digit = [&]() -> Result<void> {
        if (pos_ == text_.size()) return fail(peek_error("EOF while parsing a value"));
        if (!is_digit(at(pos_))) return fail(error_at("invalid number", pos_ + 1));
        return {};
    };

    bool negative = at(pos_) == '-';
    if (negative) ++pos_;
    if (auto ok = need_digit(); !ok) return std::unexpected(std::move(ok.error()));

    // The integer part, kept exactly while it fits in 64 bits.
    uint64_t magnitude = 0;
    bool overflow = false;
    std::size_t int_start = pos_;
    if (at(pos_) == '0') {
        ++pos_;
        // JSON allows no leading zeros: "0" and "0.5" pass, "01" stops here.
        if (is_digit(at(pos_))) return fail(error_at("invalid number", pos_ + 1));
    } else {
        while (is_digit(at(pos_))) {
            unsigned digit = at(pos_) - '0';
            // Tests before multiplying, so the sum cannot wrap. With magnitude 1844674407370955161
            // a digit 5 still fits and gives the largest uint64_t, while a digit 6 sets overflow.
            // The remaining digits are then walked but no longer added.
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
            if (!overflow) magnitude = magnitude * 10 + digit;
            ++pos_;
        }
    }
    std::size_t int_end = pos_;

    bool is_float = false;
    std::size_t frac_start = pos_;
    std::size_t frac_end = pos_;
    if (at(pos_) == '.') {
        is_float = true;
        ++pos_;
        if (auto ok = need_digit(); !ok) return std::unexpected(std::move(ok.error()));
        frac_start = pos_;
        while (is_digit(at(pos_)))
            ++pos_;
        frac_end = pos_;
    }
    long long exponent = 0;
    if (at(pos_) == 'e' || at(pos_) == 'E') {
        is_float = true;
        ++pos_;
        bool exponent_negative = false;
        if (at(pos_) == '+' || at(pos_) == '-') exponent_negative = text_[pos_++] == '-';
        if (auto ok = need_digit(); !ok) return std::unexpected(std::move(ok.error()));
        while (is_digit(at(pos_))) {
            // Stops growing once it has reached a thousand million, so that endless exponent
            // digits cannot overflow; the value stays below 10^10, far beyond a double's range in
            // any case.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (at(pos_) - '0');
            ++pos_;
        }
        if (exponent_negative) exponent = -exponent;
    }

    Number number;
    if (!is_float && !overflow) {
        // "-0" counts as the unsigned integer 0 here, so it is accepted where an unsigned value is
        // asked for.
        if (!negative || magnitude == 0) {
            number.kind = Number::Kind::unsigned_integer;
            number.u = magnitude;
            return number;
        }
        // The negative side reaches one further than the positive: 9223372036854775808 is allowed
        // here. Negating in unsigned arithmetic and then converting gives the smallest int64_t
        // without signed overflow. Anything larger falls through to the double.
        if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
            number.kind = Number::Kind::signed_integer;
            number.i = static_cast<int64_t>(0 - magnitude);
            return number;
        }
    }

    number.kind = Number::Kind::floating;
    // Converts the whole spelling again, sign included, rather than using magnitude, which is
    // incomplete after an overflow. from_chars ignores the locale, so the decimal point is always
    // a dot.
    auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, number.f);
    // from_chars reports both directions with the same code and leaves the value unset, so they
    // have to be told apart here.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the decimal exponent of the leading digit decides.
        long long leading = 0;
        std::size_t first = int_start;
        while (first < int_end && text_[first] == '0')
            ++first;
        if (first < int_end) {
            leading = static_cast<long long>(int_end - first) - 1;
        } else {
            std::size_t f = frac_start;
            while (f < frac_end && text_[f] == '0')
                ++f;
            // With no digit but zeros before the point, the zeros after it count downwards: 0.001
            // has two of them and gives -3.
            leading = -static_cast<long long>(f - frac_start) - 1;
        }
        // 1e400 gives 0 + 400 and is refused; 0.001e-400 gives -3 - 400 and becomes zero, keeping
        // its sign.
        if (leading + exponent > 0) return fail(error_at("number out of range", pos_));
        number.f = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != text_.data() + pos_) {
        return fail(error_at("invalid number", pos_));
    }
    return number;
}

// Builds the error for a value of the wrong type. Strings, words and numbers are read first so
// that the message can name what was found; if one is itself malformed, that error is returned
// instead. Arrays and objects are named by their bracket alone and not entered.
Error JsonTextDecoder::invalid_type_here(std::string_view expecting)
{
    auto c = peek_non_space();
    if (!c) return peek_error("EOF while parsing a value");
    std::string found;
    switch (*c) {
    case '"': {
        auto text = parse_string();
        if (!text) return std::move(text.error());
        found = msg::found_string(*text);
        break;
    }
    case 't':
    case 'f': {
        bool value = *c == 't';
        if (auto ok = expect_word(value ? "true" : "false"); !ok) return std::move(ok.error());
        found = msg::found_bool(value);
        break;
    }
    case 'n':
        if (auto ok = expect_word("null"); !ok) return std::move(ok.error());
        found = msg::found_null;
        break;
    case '[':
        found = msg::found_sequence;
        break;
    case '{':
        found = msg::found_map;
        break;
    default:
        if (*c == '-' || is_digit(*c)) {
            auto number = parse_number();
            if (!number) return std::move(number.error());
            found = number->found();
            break;
        }
        return peek_error("expected value");
    }
    return peek_error(msg::invalid_type(found, expecting));
}

// At the end of the text the comparison fails too, and invalid_type_here turns that into the
// end-of-text error. The other typed readers rely on it in the same way.
Result<std::string> JsonTextDecoder::read_string(std::string_view expecting)
{
    if (peek_non_space() == '"') return parse_string();
    return fail(invalid_type_here(expecting));
}

Result<bool> JsonTextDecoder::read_bool()
{
    auto c = peek_non_space();
    if (c == 't' || c == 'f') {
        bool value = *c == 't';
        if (auto ok = expect_word(value ? "true" : "false"); !ok)
            return std::unexpected(std::move(ok.error()));
        return value;
    }
    return fail(invalid_type_here("a boolean"));
}

// Takes whole numbers only. 9223372036854775808 is an integer out of range and reported as an
// invalid value; 1.0, or an integer beyond 64 bits, was parsed as a double and is reported as an
// invalid type.
Result<int64_t> JsonTextDecoder::read_i64()
{
    auto c = peek_non_space();
    if (!c || (*c != '-' && !is_digit(*c))) return fail(invalid_type_here("i64"));
    auto number = parse_number();
    if (!number) return std::unexpected(std::move(number.error()));
    switch (number->kind) {
    case Number::Kind::signed_integer:
        return number->i;
    case Number::Kind::unsigned_integer:
        if (number->u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(number->u);
        return fail(peek_error(msg::invalid_value(number->found(), "i64")));
    case Number::Kind::floating:
        break;
    }
    return fail(peek_error(msg::invalid_type(number->found(), "i64")));
}

// One reader for all unsigned widths: `max` sets the limit and `name` appears in the message. With
// a max of 255, both 256 and -1 end as an invalid value, the first by falling through.
Result<uint64_t> JsonTextDecoder::read_unsigned(uint64_t max, std::string_view name)
{
    auto c = peek_non_space();
    if (!c || (*c != '-' && !is_digit(*c))) return fail(invalid_type_here(name));
    auto number = parse_number();
    if (!number) return std::unexpected(std::move(number.error()));
    switch (number->kind) {
    case Number::Kind::unsigned_integer:
        if (number->u <= max) return number->u;
        [[fallthrough]];
    case Number::Kind::signed_integer:
        return fail(peek_error(msg::invalid_value(number->found(), name)));
    case Number::Kind::floating:
        break;
    }
    return fail(peek_error(msg::invalid_type(number->found(), name)));
}

// Integers are accepted and rounded to the nearest float; even the largest uint64_t lies well
// within its range, so they need no check.
Result<float> JsonTextDecoder::read_f32()
{
    auto c = peek_non_space();
    if (!c || (*c != '-' && !is_digit(*c))) return fail(invalid_type_here("f32"));
    auto number = parse_number();
    if (!number) return std::unexpected(std::move(number.error()));
    switch (number->kind) {
    case Number::Kind::unsigned_integer:
        return static_cast<float>(number->u);
    case Number::Kind::signed_integer:
        return static_cast<float>(number->i);
    case Number::Kind::floating:
        break;
    }
    float value = static_cast<float>(number->f);
    // A finite double may still be too large for a float: 1e39 becomes infinite on conversion and
    // is refused.
    if (!std::isfinite(value)) return fail(peek_error(msg::invalid_value(number->found(), "a finite f32")));
    return value;
}

// Reads a value of any kind, recursing into containers. With `into` null the text is checked just
// as strictly but nothing is stored, so a skipped field cannot hide malformed JSON. The recursion
// is bounded by enter.
Result<void> JsonTextDecoder::read_value(BufferedValue* into)
{
    auto c = peek_non_space();
    if (!c) return fail(peek_error("EOF while parsing a value"));
    switch (*c) {
    case '"': {
        auto text = parse_string();
        if (!text) return std::unexpected(std::move(text.error()));
        if (into) {
            into->kind = BufferedValue::Kind::string;
            into->string = std::move(*text);
        }
        return {};
    }
    case 't':
    case 'f': {
        bool value = *c == 't';
        if (auto ok = expect_word(value ? "true" : "false"); !ok) return ok;
        if (into) {
            into->kind = BufferedValue::Kind::boolean;
            into->boolean = value;
        }
        return {};
    }
    case 'n':
        if (into) into->kind = BufferedValue::Kind::null;
        return expect_word("null");
    case '[': {
        if (auto ok = enter(); !ok) return ok;
        if (into) into->kind = BufferedValue::Kind::array;
        while (true) {
            auto more = next_element();
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) break;
            BufferedValue* element = nullptr;
            // The reference stays valid during the recursive call, which adds to the element's own
            // lists and not to this one.
            if (into) element = &into->items.emplace_back();
            if (auto ok = read_value(element); !ok) return ok;
        }
        return end_seq();
    }
    case '{': {
        if (auto ok = enter(); !ok) return ok;
        if (into) into->kind = BufferedValue::Kind::object;
        while (true) {
            auto key = next_key();
            if (!key) return std::unexpected(std::move(key.error()));
            if (!*key) break;
            BufferedValue* value = nullptr;
            if (into) {
                // Members are appended in the order of the text, and a repeated key is kept as a
                // further member, not merged.
                auto& member = into->members.emplace_back();
                member.key = std::move(**key);
                value = &member.value;
            }
            if (auto ok = read_value(value); !ok) return ok;
        }
        // No closing call as for arrays: next_key has already consumed the brace and popped the
        // frame.
        return {};
    }
    default:
        if (*c == '-' || is_digit(*c)) {
            auto number = parse_number();
            if (!number) return std::unexpected(std::move(number.error()));
            if (into) {
                switch (number->kind) {
                case Number::Kind::unsigned_integer:
                    into->kind = BufferedValue::Kind::unsigned_integer;
                    into->unsigned_integer = number->u;
                    break;
                case Number::Kind::signed_integer:
                    into->kind = BufferedValue::Kind::signed_integer;
                    into->signed_integer = number->i;
                    break;
                case Number::Kind::floating:
                    into->kind = BufferedValue::Kind::floating;
                    into->floating = number->f;
                    break;
                }
            }
            return {};
        }
        return fail(peek_error("expected value"));
    }
}

Result<void> JsonTextDecoder::skip_value()
{
    return read_value(nullptr);
}

Result<BufferedValue> JsonTextDecoder::buffer_value()
{
    BufferedValue value;
    // On failure the partly filled value is dropped along with this frame of the call.
    if (auto ok = read_value(&value); !ok) return std::unexpected(std::move(ok.error()));
    return value;
}

// Accepts either form and tells the caller which one was opened, since the two are walked
// differently: an object with next_key, an array with next_element and end_seq.
Result<JsonForm> JsonTextDecoder::begin_struct(std::string_view expecting)
{
    auto c = peek_non_space();
    if (c == '{' || c == '[') {
        if (auto ok = enter(); !ok) return std::unexpected(std::move(ok.error()));
        return *c == '{' ? JsonForm::object : JsonForm::array;
    }
    return fail(invalid_type_here(expecting));
}

Result<std::optional<std::size_t>> JsonTextDecoder::begin_seq(std::string_view expecting)
{
    if (peek_non_space() == '[') {
        if (auto ok = enter(); !ok) return std::unexpected(std::move(ok.error()));
        // Text does not announce its length, so the number of elements is left empty.
        return std::optional<std::size_t>();
    }
    return fail(invalid_type_here(expecting));
}

// Returns the next key with pos_ past the colon, ready for the value, or an empty optional once
// the object is closed. It needs an open frame and uses the innermost one, so nested containers
// must be finished before it is called again.
Result<std::optional<std::string>> JsonTextDecoder::next_key()
{
    Frame& frame = frames_.back();
    auto c = peek_non_space();
    // The first member takes no comma before it. In "{,"  the comma is therefore left in place and
    // refused further down as a key that is not a string.
    if (frame.first) {
        frame.first = false;
    } else if (c == ',') {
        ++pos_;
        c = peek_non_space();
        if (c == '}') return fail(peek_error("trailing comma"));
        if (!c) return fail(peek_error("EOF while parsing a value"));
        if (c != '"') return fail(peek_error("key must be a string"));
    } else if (c && c != '}') {
        return fail(peek_error("expected `,` or `}`"));
    }
    if (!c) return fail(peek_error("EOF while parsing an object"));
    if (c == '}') {
        ++pos_;
        frames_.pop_back();
        // Gives back the level taken by enter, so that the limit counts nesting and not the total
        // number of containers.
        ++remaining_depth_;
        return std::optional<std::string>();
    }
    if (c != '"') return fail(peek_error("key must be a string"));
    auto key = parse_string();
    if (!key) return std::unexpected(std::move(key.error()));
    auto colon = peek_non_space();
    if (!colon) return fail(peek_error("EOF while parsing an object"));
    if (colon != ':') return fail(peek_error("expected `:`"));
    ++pos_;
    return std::optional<std::string>(std::move(*key));
}

// Tells whether an element follows and leaves pos_ at it. The closing bracket is seen but not
// consumed, so asking again at the end returns false once more, and end_seq is still needed.
Result<bool> JsonTextDecoder::next_element()
{
    Frame& frame = frames_.back();
    auto c = peek_non_space();
    if (frame.first) {
        frame.first = false;
        if (!c) return fail(peek_error("EOF while parsing a list"));
        // Does not check that a value really begins here: for "[," it returns true, and the reader
        // of the element reports the error.
        return c != ']';
    }
    if (c == ']') return false;
    if (c == ',') {
        ++pos_;
        c = peek_non_space();
        if (c == ']') return fail(peek_error("trailing comma"));
        if (!c) return fail(peek_error("EOF while parsing a value"));
        return true;
    }
    if (!c) return fail(peek_error("EOF while parsing a list"));
    return fail(peek_error("expected `,` or `]`"));
}

// Also serves callers that stop early after a fixed number of elements. If two were wanted,
// "[1,2,3]" ends in trailing characters and "[1,2,]" in a trailing comma.
Result<void> JsonTextDecoder::end_seq()
{
    auto c = peek_non_space();
    if (c == ']') {
        ++pos_;
        frames_.pop_back();
        ++remaining_depth_;
        return {};
    }
    if (c == ',') {
        ++pos_;
        if (peek_non_space() == ']') return fail(peek_error("trailing comma"));
        return fail(peek_error("trailing characters"));
    }
    if (!c) return fail(peek_error("EOF while parsing a list"));
    return fail(peek_error("trailing characters"));
}

Result<void> JsonTextDecoder::finish()
{
    // Any byte that is not white space fails, so a second value after the first is refused.
    if (peek_non_space()) return fail(peek_error("trailing characters"));
    return {};
}

} // namespace tesmora::records
