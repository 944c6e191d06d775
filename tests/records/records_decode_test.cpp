// Decoding the notes data records from JSON text and from parsed values: required and defaulted
// fields, repeated and unknown keys, object and array forms, strict types and the reader's limits.

#include "records/records_json.h"
#include "records_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tesmora::records {
namespace {

using testing::has_position;
using testing::message_of;
using testing::without_position;

// An input and the exact message it must fail with, shared by the note and the stroke tests. The
// name becomes part of the test's name, so it must be unique within its suite and hold only
// letters, digits and underscores.
struct DecodeCase
{
    std::string name;
    std::string json;
    std::string error; // empty: decodes
};

// Lets GoogleTest show a failing parameter by its name instead of dumping the raw strings.
void PrintTo(const DecodeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The three required fields without their braces, so that a case built on them can fail only
// through the member it adds.
constexpr const char* base = R"("id":"n1","created":1,"modified":2)";

// The member "deleted":1 gives {"id":"n1","created":1,"modified":2,"deleted":1}. An empty argument
// would leave a trailing comma, which the reader refuses, and repeating one of the base keys would
// give a duplicate field error.
std::string note_with(const std::string& members)
{
    return std::string("{") + base + "," + members + "}";
}

// Holds no state; it only gives the note cases a suite of their own, apart from the stroke cases
// that use the same parameter type.
class NoteDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(NoteDecodeTest, FromTextGivesTheExpectedMessageWithPosition)
{
    const auto& c = GetParam();
    auto note = parse_note(c.json);
    // A case that decodes is checked for success only; the values that come out are covered by the
    // separate tests further down.
    if (c.error.empty()) {
        ASSERT_TRUE(note) << note.error().message();
        return;
    }
    ASSERT_FALSE(note);
    // The position is cut off so that the cases need not count columns, and its presence is then
    // checked on the full message.
    EXPECT_EQ(without_position(note.error().message()), c.error);
    EXPECT_TRUE(has_position(note.error().message())) << note.error().message();
}

// In array form, the length in the message is the index of the first required field that is
// absent: ["a"] has id, the next three fields have defaults, and created at index 4 is missing,
// hence 4. Integers split at two limits: 9223372036854775808 is 2^63, one above the i64 range but
// still an integer, so its value is wrong; 100000000000000000000 does not fit 64 bits, is read as
// a floating point number, and so its type is wrong. 1e3 is also floating point, although it is
// whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoteDecodeTest,
    ::testing::Values(
        DecodeCase{"only_required", R"({"id":"a","created":1,"modified":2})", ""},
        DecodeCase{"keys_in_any_order", R"({"modified":2,"pinned":true,"created":1,"id":"a"})", ""},
        DecodeCase{"missing_modified", R"({"id":"a","created":1})", "missing field `modified`"},
        DecodeCase{"missing_id_named_first", R"({"modified":1})", "missing field `id`"},
        DecodeCase{"key_case_matters", R"({"ID":"a","created":1,"modified":2})", "missing field `id`"},
        DecodeCase{"escaped_key_is_the_key", R"({"\u0069d":"a","created":1,"modified":2})", ""},
        DecodeCase{"bool_from_integer", note_with(R"("deleted":1)"),
                   "invalid type: integer `1`, expected a boolean"},
        DecodeCase{"null_title", note_with(R"("title":null)"), "invalid type: null, expected a string"},
        DecodeCase{"duplicate_title", note_with(R"("title":"a","title":"b")"), "duplicate field `title`"},
        DecodeCase{"duplicate_required", R"({"id":"a","id":"b","created":1,"modified":2})",
                   "duplicate field `id`"},
        DecodeCase{"unknown_nested_skipped", note_with(R"("extra":{"a":[1,[2,{"b":null}],"x"],"c":-1.5e3})"),
                   ""},
        DecodeCase{"created_fraction", R"({"id":"a","created":1.5,"modified":2})",
                   "invalid type: floating point `1.5`, expected i64"},
        DecodeCase{"created_exponent", R"({"id":"a","created":1e3,"modified":2})",
                   "invalid type: floating point `1000.0`, expected i64"},
        DecodeCase{"created_too_large", R"({"id":"a","created":9223372036854775808,"modified":2})",
                   "invalid value: integer `9223372036854775808`, expected i64"},
        DecodeCase{"created_beyond_64_bits", R"({"id":"a","created":100000000000000000000,"modified":2})",
                   "invalid type: floating point `100000000000000000000.0`, expected i64"},
        DecodeCase{"created_smallest", R"({"id":"a","created":-9223372036854775808,"modified":2})", ""},
        DecodeCase{"created_string", R"({"id":"a","created":"1","modified":2})",
                   "invalid type: string \"1\", expected i64"},
        DecodeCase{"id_number", R"({"id":7,"created":1,"modified":2})",
                   "invalid type: integer `7`, expected a string"},
        DecodeCase{"secrets_empty_object", note_with(R"("secrets":{})"), ""},
        DecodeCase{"secrets_empty_array", note_with(R"("secrets":[])"), ""},
        DecodeCase{"secrets_null", note_with(R"("secrets":null)"),
                   "invalid type: null, expected struct SecretMarks"},
        DecodeCase{"secrets_word_not_text", note_with(R"("secrets":{"yes":[1]})"),
                   "invalid type: integer `1`, expected a string"},
        DecodeCase{"secrets_not_list", note_with(R"("secrets":{"no":"x"})"),
                   "invalid type: string \"x\", expected a sequence"},
        DecodeCase{"array_only_id", R"(["a"])", "invalid length 4, expected struct Note with 11 elements"},
        DecodeCase{"array_to_modified", R"(["a","t","b","f",1,2])", ""},
        DecodeCase{"array_full", R"(["a","t","b","f",1,2,true,false,true,"s",{"yes":["d"],"no":[]}])", ""},
        DecodeCase{"array_one_too_many", R"(["a","t","b","f",1,2,true,false,true,"s",{},0])",
                   "trailing characters"},
        DecodeCase{"array_trailing_comma", R"(["a","t","b","f",1,2,true,false,true,"s",{},])",
                   "trailing comma"},
        DecodeCase{"not_a_record_string", R"("note")", "invalid type: string \"note\", expected struct Note"},
        DecodeCase{"not_a_record_number", "5", "invalid type: integer `5`, expected struct Note"},
        DecodeCase{"not_a_record_null", "null", "invalid type: null, expected struct Note"},
        DecodeCase{"object_trailing_comma", R"({"id":"a","created":1,"modified":2,})", "trailing comma"},
        DecodeCase{"trailing_characters", R"({"id":"a","created":1,"modified":2} x)", "trailing characters"},
        DecodeCase{"empty_input", "", "EOF while parsing a value"},
        DecodeCase{"white_space_only", " \n\t\r", "EOF while parsing a value"},
        DecodeCase{"byte_order_mark", "\xEF\xBB\xBF{}", "expected value"},
        DecodeCase{"unterminated", R"({"id":"a","created":1)", "EOF while parsing an object"},
        DecodeCase{"invalid_utf8_in_text", "{\"id\":\"a\xFF\",\"created\":1,\"modified\":2}",
                   "invalid unicode code point"},
        DecodeCase{"encoded_surrogate_in_text", "{\"id\":\"a\xED\xA0\x80\",\"created\":1,\"modified\":2}",
                   "invalid unicode code point"},
        DecodeCase{"lone_surrogate_escape", R"({"id":"\ud800","created":1,"modified":2})",
                   "unexpected end of hex escape"},
        DecodeCase{"control_character_in_text", "{\"id\":\"a\x01\",\"created\":1,\"modified\":2}",
                   "control character (\\u0000-\\u001F) found while parsing a string"},
        DecodeCase{"leading_zero", R"({"id":"a","created":01,"modified":2})", "invalid number"},
        DecodeCase{"nan_is_no_json", R"({"id":"a","created":NaN,"modified":2})", "expected value"}),
    [](const auto& info) { return info.param.name; });

TEST(NoteDecode, AbsentFieldsTakeTheirDefaults)
{
    auto note = parse_note(R"({"id":"a","created":1,"modified":2})");
    ASSERT_TRUE(note);
    // Comparing the whole record with a default-built one catches a field whose decoding default
    // differs from the default in the struct, including fields added later, as long as the
    // comparison covers them.
    Note expected;
    expected.id = "a";
    expected.created = 1;
    expected.modified = 2;
    EXPECT_EQ(*note, expected);
}

// The order is id, title, body, folder, created, modified, deleted, purged, pinned, source,
// secrets. The array form carries no names, so moving a field changes what stored arrays mean. The
// flags alternate true, false, true so that swapping two neighbours shows.
TEST(NoteDecode, ArrayFormFillsFieldsInDeclaredOrder)
{
    auto note = parse_note(R"(["a","t","b","f",1,2,true,false,true,"s",{"yes":["d"],"no":["e"]}])");
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(note->title, "t");
    EXPECT_EQ(note->body, "b");
    EXPECT_EQ(note->folder, "f");
    EXPECT_EQ(note->modified, 2);
    EXPECT_TRUE(note->deleted);
    EXPECT_FALSE(note->purged);
    EXPECT_TRUE(note->pinned);
    EXPECT_EQ(note->source, "s");
    // The first list is `yes` and the second is `no`.
    EXPECT_EQ(note->secrets, (SecretMarks{{"d"}, {"e"}}));
}

TEST(NoteDecode, EscapesAreDecoded)
{
    auto note =
        parse_note(R"({"id":"a","title":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","created":1,"modified":2})");
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(note->title, "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(NoteDecode, PositionNamesLineAndColumn)
{
    // The closing brace that ends the note without `created` is the 13th byte of line 2.
    auto note = parse_note("{\"id\":\"a\",\n\"modified\":1}");
    ASSERT_FALSE(note);
    // A missing field can be known only when the object closes, so the position is that of the
    // brace: 10 bytes for the quoted key, then the colon, the digit and the brace.
    EXPECT_EQ(note.error().message(), "missing field `created` at line 2 column 13");
}

TEST(NoteDecode, ParsedValueGivesTheSameMessagesWithoutPosition)
{
    // Every case that does not depend on text alone (repeated keys, syntax) reads the same from a
    // value parsed by the caller.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"id":"a","created":1})", "missing field `modified`"},
        {note_with(R"("deleted":1)"), "invalid type: integer `1`, expected a boolean"},
        {note_with(R"("title":null)"), "invalid type: null, expected a string"},
        {R"({"id":"a","created":1.5,"modified":2})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"id":"a","created":9223372036854775808,"modified":2})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"(["a"])", "invalid length 4, expected struct Note with 11 elements"},
        {R"("x")", "invalid type: string \"x\", expected struct Note"},
        {note_with(R"("secrets":null)"), "invalid type: null, expected struct SecretMarks"},
        {note_with(R"("extra":[1,{"a":[]}])"), ""},
    };
    // Each input is decoded both ways and has to give one wording. The message from a parsed value
    // is compared as it is, which also proves that it carries no position; the one from text has
    // its position removed first. The last case expects an empty message, which stands for
    // success.
    for (const auto& [json, error] : cases) {
        auto from_value = note_from_value(nlohmann::ordered_json::parse(json));
        EXPECT_EQ(message_of(from_value), error) << json;
        EXPECT_EQ(without_position(message_of(parse_note(json))), error) << json;
    }
}

// The JSON library has already merged the repeated key when the decoder gets the value, so the
// repetition cannot be reported here. The same text given to parse_note fails with a duplicate
// field error.
TEST(NoteDecode, ParsedValueKeepsTheLastOfARepeatedKey)
{
    auto note = note_from_value(nlohmann::ordered_json::parse(note_with(R"("title":"a","title":"b")")));
    ASSERT_TRUE(note) << note.error().message();
    EXPECT_EQ(note->title, "b");
}

// A parsed array knows its size, so the message can give it: 12 elements for 11 fields. From text,
// the same array fails with "trailing characters" instead.
TEST(NoteDecode, ParsedArrayTooLongSaysSo)
{
    auto note =
        note_from_value(nlohmann::ordered_json::parse(R"(["a","t","b","f",1,2,true,false,true,"s",{},0])"));
    EXPECT_EQ(message_of(note), "invalid length 12, expected fewer elements in array");
}

// A depth of 3 gives [[[]]]; the innermost array is empty, so the depth is exactly the number of
// opening brackets.
std::string nested_arrays(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(DecodeLimits, AtMost127LevelsNest)
{
    // The note object is the first level.
    EXPECT_TRUE(parse_note(note_with("\"extra\":" + nested_arrays(126))));
    // One level for the note and 127 for the arrays make 128, one more than allowed; the 126 above
    // reach the limit exactly.
    auto deep = parse_note(note_with("\"extra\":" + nested_arrays(127)));
    ASSERT_FALSE(deep);
    EXPECT_EQ(without_position(deep.error().message()), "recursion limit exceeded");
}

TEST(DecodeLimits, VeryDeepOrHugeInputFailsCleanly)
{
    // None of these brackets is closed, so the limit must stop the reader long before the end of
    // the text: reading on would give an end-of-input message, or use up the stack if each level
    // were a nested call.
    std::string deep(1'000'000, '[');
    EXPECT_EQ(without_position(message_of(parse_note(note_with("\"x\":" + deep)))),
              "recursion limit exceeded");
    EXPECT_EQ(without_position(message_of(parse_secrets_column("{\"x\":" + deep))),
              "recursion limit exceeded");
    // Objects have to count towards the limit as arrays do, and the limit has to hold for the
    // payload reader too.
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    EXPECT_EQ(without_position(message_of(parse_payload(objects))), "recursion limit exceeded");

    // The counterpart to depth: a long flat list is fine, since the limit is on nesting and not on
    // the number of elements.
    std::string long_list = "[";
    for (int i = 0; i < 200000; ++i)
        long_list += "\"w\",";
    long_list += "\"w\"]";
    auto words = parse_words_column(long_list);
    ASSERT_TRUE(words);
    // The loop adds 200,000 words, each with a comma, and the line after it adds the last one
    // without.
    EXPECT_EQ(words->size(), 200001u);
}

TEST(DecodeLimits, ParsedValueNestingDoesNotMatterToSkippedKeys)
{
    // 500 levels are far above the 127 that the text reader allows. Here the caller's parser has
    // already built the value, and the unknown key `x` is ignored whatever its depth.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(note_with("\"x\":" + nested_arrays(500)));
    EXPECT_TRUE(note_from_value(value));
}

// Keeps the stroke cases in their own suite, because their inputs are parsed by a different
// function than the note cases.
class StrokeDecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(StrokeDecodeTest, FromText)
{
    const auto& c = GetParam();
    // The case holds a single stroke, and the brackets make it a column with one element. So
    // not_a_stroke, written [[]], is a stroke in array form whose first field, the color, is an
    // empty list.
    auto strokes = parse_strokes_column("[" + c.json + "]");
    EXPECT_EQ(without_position(message_of(strokes)), c.error);
}

// 4294967295 is 2^32 - 1, the largest u32, so one more is an invalid value, while 255.0 is refused
// for its type although it is whole. Widths have two upper limits: 1e39 fits a 64-bit float but
// not a 32-bit one, whose maximum is about 3.4e38, and 1e400 fits neither, so it already fails as
// a number. 1e-400 is too small for either and is accepted. In [255,2.0] the highlighter at index
// 2 has a default, so the length names index 3, the missing points.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrokeDecodeTest,
    ::testing::Values(
        DecodeCase{"largest_color", R"({"color":4294967295,"width":1,"points":[]})", ""},
        DecodeCase{"color_too_large", R"({"color":4294967296,"width":1,"points":[]})",
                   "invalid value: integer `4294967296`, expected u32"},
        DecodeCase{"color_negative", R"({"color":-1,"width":1,"points":[]})",
                   "invalid value: integer `-1`, expected u32"},
        DecodeCase{"color_whole_float", R"({"color":255.0,"width":1,"points":[]})",
                   "invalid type: floating point `255.0`, expected u32"},
        DecodeCase{"color_bool", R"({"color":true,"width":1,"points":[]})",
                   "invalid type: boolean `true`, expected u32"},
        DecodeCase{"width_text", R"({"color":1,"width":"1","points":[]})",
                   "invalid type: string \"1\", expected f32"},
        DecodeCase{"width_beyond_f32", R"({"color":1,"width":1e39,"points":[]})",
                   "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected a "
                   "finite f32"},
        DecodeCase{"width_beyond_f64", R"({"color":1,"width":1e400,"points":[]})", "number out of range"},
        DecodeCase{"width_tiny_is_zero", R"({"color":1,"width":1e-400,"points":[]})", ""},
        DecodeCase{"no_highlighter", R"({"color":1,"width":1,"points":[[1,2]]})", ""},
        DecodeCase{"highlighter_null", R"({"color":1,"width":1,"highlighter":null,"points":[]})",
                   "invalid type: null, expected a boolean"},
        DecodeCase{"missing_points", R"({"color":1,"width":1})", "missing field `points`"},
        DecodeCase{"point_one_number", R"({"color":1,"width":1,"points":[[1]]})",
                   "invalid length 1, expected a tuple of size 2"},
        DecodeCase{"point_empty", R"({"color":1,"width":1,"points":[[]]})",
                   "invalid length 0, expected a tuple of size 2"},
        DecodeCase{"point_three_numbers", R"({"color":1,"width":1,"points":[[1,2,3]]})",
                   "trailing characters"},
        DecodeCase{"point_not_array", R"({"color":1,"width":1,"points":[5]})",
                   "invalid type: integer `5`, expected a tuple of size 2"},
        DecodeCase{"point_object", R"({"color":1,"width":1,"points":[{"x":1}]})",
                   "invalid type: map, expected a tuple of size 2"},
        DecodeCase{"points_not_list", R"({"color":1,"width":1,"points":{}})",
                   "invalid type: map, expected a sequence"},
        DecodeCase{"array_missing_points", R"([255,2.0])",
                   "invalid length 3, expected struct Stroke with 4 elements"},
        DecodeCase{"array_full", R"([255,2.0,true,[[1,2]]])", ""},
        DecodeCase{"not_a_stroke", R"([[]])", "invalid type: sequence, expected u32"}),
    [](const auto& info) { return info.param.name; });

TEST(StrokeDecode, NumbersBecome32BitFloats)
{
    auto strokes = parse_strokes_column(R"([{"color":255,"width":3,"points":[[1,2],[0.1,-2.5e2]]}])");
    ASSERT_TRUE(strokes) << strokes.error().message();
    ASSERT_EQ(strokes->size(), 1u);
    const Stroke& s = strokes->front();
    // The width is written as the integer 3: a float field accepts integers, while the integer
    // fields refuse floats.
    EXPECT_EQ(s.width, 3.0f);
    EXPECT_FALSE(s.highlighter);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.points[0], (std::pair{1.0f, 2.0f}));
    // 0.1 has no exact binary form; comparing with 0.1f holds only if the decoder rounds to the
    // nearest 32-bit float. -2.5e2 is -250 and exact.
    EXPECT_EQ(s.points[1], (std::pair{0.1f, -250.0f}));
}

TEST(StrokeDecode, ParsedPointWithThreeNumbersIsTooLong)
{
    auto value = nlohmann::ordered_json::parse(R"({"texte":"x"})");
    EXPECT_TRUE(values_to_points(nlohmann::ordered_json::array({value})));
    // The point is reached through an image's strokes, so the error has to come up unchanged
    // through the point, the stroke, the list and the image.
    auto info = image_info_from_value(nlohmann::ordered_json::parse(
        R"({"id":"i","note_id":"n","created":1,"modified":2,"strokes":[{"color":1,"width":1,"points":[[1,2,3]]}]})"));
    // The parsed array's size is known and named here; from text, the same three-number point
    // gives "trailing characters".
    EXPECT_EQ(message_of(info), "invalid length 3, expected fewer elements in array");
}

TEST(ImageInfoDecode, RequiredAndDefaults)
{
    auto info = parse_image_info(R"({"id":"i","note_id":"n","created":1,"modified":2})");
    ASSERT_TRUE(info) << info.error().message();
    // Only the four required fields are given; the deleted mark and both lists have to fall back
    // to their defaults.
    EXPECT_FALSE(info->deleted);
    EXPECT_TRUE(info->strokes.empty());
    EXPECT_TRUE(info->words.empty());
    EXPECT_EQ(without_position(message_of(parse_image_info(R"({"id":"i","created":1,"modified":2})"))),
              "missing field `note_id`");
    // The array gives id, note_id and created. The first required field without a value is
    // modified at index 3, hence the length 3.
    EXPECT_EQ(without_position(message_of(parse_image_info(R"(["i","n",1])"))),
              "invalid length 3, expected struct ImageInfo with 7 elements");
    EXPECT_EQ(without_position(message_of(
                  parse_image_info(R"({"id":"i","note_id":"n","created":1,"modified":2,"words":["a",2]})"))),
              "invalid type: integer `2`, expected a string");
}

TEST(Columns, SecretsColumn)
{
    EXPECT_EQ(*parse_secrets_column("{}"), SecretMarks{});
    EXPECT_EQ(*parse_secrets_column("[]"), SecretMarks{});
    // The outer array is the record in its positional form and the inner one its first field, so
    // "a" lands in `yes` and `no` stays empty. With one pair of brackets less, as in the next
    // check, a string stands where the list should be.
    EXPECT_EQ(*parse_secrets_column(R"([["a"]])"), (SecretMarks{{"a"}, {}}));
    EXPECT_EQ(without_position(message_of(parse_secrets_column(R"(["a"])"))),
              "invalid type: string \"a\", expected a sequence");
    EXPECT_EQ(*parse_secrets_column(R"({"no":["b"],"yes":["a"]})"), (SecretMarks{{"a"}, {"b"}}));
    EXPECT_EQ(without_position(message_of(parse_secrets_column(R"({"yes":[],"yes":[]})"))),
              "duplicate field `yes`");
    // The record has two lists, so a third element is one too many.
    EXPECT_EQ(without_position(message_of(parse_secrets_column(R"([[],[],[]])"))), "trailing characters");
    // An empty text is not JSON: a column without marks must hold {} or [], never an empty string.
    EXPECT_FALSE(parse_secrets_column(""));
}

TEST(Columns, StrokesAndWordsColumns)
{
    EXPECT_TRUE(parse_strokes_column("[]")->empty());
    EXPECT_EQ(without_position(message_of(parse_strokes_column("null"))),
              "invalid type: null, expected a sequence");
    // The accented word checks that multi-byte UTF-8 passes through unchanged.
    EXPECT_EQ(*parse_words_column(R"(["plage","été"])"), (std::vector<std::string>{"plage", "été"}));
    EXPECT_EQ(without_position(message_of(parse_words_column(R"(["a",])"))), "trailing comma");
    // A missing comma has its own message, apart from the trailing comma above, because either a
    // comma or the closing bracket could follow the first word.
    EXPECT_EQ(without_position(message_of(parse_words_column(R"(["a" "b"])"))), "expected `,` or `]`");
}

} // namespace
} // namespace tesmora::records
