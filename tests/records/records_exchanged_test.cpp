// Decoding the records exchanged with peers, the model and the export document: Point, Record,
// Beacon, Export and the tagged sync Payload.

#include "records/records_json.h"
#include "records_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tesmora::records {
namespace {

using nlohmann::ordered_json;
using testing::has_position;
using testing::message_of;
using testing::without_position;

// Checks how JSON is turned into records, and which exact error message each malformed input
// gives. Two kinds of reader are exercised. The `parse_*` functions take raw text and can end a
// message with a line and column, which the tests strip with `without_position` before comparing.
// The `values_to_*` functions take an already parsed `ordered_json`, so there is no position left
// and their messages are compared whole. The two constants are minimal valid records that get
// spliced into larger documents. They are the sole state the tests share, so the tests can run in
// any order.
const std::string N = R"({"id":"n1","title":"t","created":1,"modified":2})";
// Leaves out `deleted`, `strokes` and `words`, so each success case that embeds it also proves
// that those fields may be absent.
const std::string I = R"({"id":"i1","note_id":"n1","created":3,"modified":4})";

// A point may be an object or a positional array. Trailing array elements may be missing and read
// as empty texts, so `["y"]` gives {"y", "", ""}, but the first one is required and `[[]]` fails.
TEST(PointDecode, ObjectAndArrayForms)
{
    auto points = parse_points_column(R"([{"texte":"x"},["y"],["z","2026-01-02","a_faire"]])");
    // Stops the test before `*points` is dereferenced on a failed result. The streamed `error()`
    // is evaluated only when the assertion fails.
    ASSERT_TRUE(points) << points.error().message();
    EXPECT_EQ(*points, (std::vector<Point>{{"x", "", ""}, {"y", "", ""}, {"z", "2026-01-02", "a_faire"}}));

    EXPECT_EQ(without_position(message_of(parse_points_column("[[]]"))),
              "invalid length 0, expected struct Point with 3 elements");
    // An explicit null is not the same as an absent field: a missing `genre` reads as "", while a
    // null one is refused.
    EXPECT_EQ(without_position(message_of(parse_points_column(R"([{"texte":"x","genre":null}])"))),
              "invalid type: null, expected a string");
    // `texte` has no default, unlike `echeance` and `genre`, which the first case above leaves out
    // without error.
    EXPECT_EQ(without_position(message_of(parse_points_column(R"([{"echeance":""}])"))),
              "missing field `texte`");
    // A single point is not accepted as a list of one; the outer value must be an array.
    EXPECT_EQ(without_position(message_of(parse_points_column(R"({"texte":"x"})"))),
              "invalid type: map, expected a sequence");
}

TEST(PointDecode, ModelAnswerValues)
{
    // `note` is not a field of Point, so its value is skipped whatever its type. The result must
    // equal that of an object without the key.
    auto points =
        values_to_points(ordered_json::parse(R"([{"texte":"x","genre":"suivi","note":1},["y","",""]])"));
    ASSERT_TRUE(points) << points.error().message();
    EXPECT_EQ(*points, (std::vector<Point>{{"x", "", "suivi"}, {"y", "", ""}}));
    // One bad element fails the whole call: the valid first point is not handed back as a partial
    // list.
    EXPECT_EQ(message_of(values_to_points(ordered_json::parse(R"([{"texte":"x"},{"texte":3}])"))),
              "invalid type: integer `3`, expected a string");
    EXPECT_EQ(message_of(values_to_points(ordered_json::parse(R"({"points":[]})"))),
              "invalid type: map, expected a sequence");
}

TEST(StringValues, ListOfTexts)
{
    EXPECT_EQ(*values_to_strings(ordered_json::parse(R"(["a","b"])")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(message_of(values_to_strings(ordered_json::parse(R"(["a",1])"))),
              "invalid type: integer `1`, expected a string");
    EXPECT_EQ(message_of(values_to_strings(ordered_json::parse(R"({"a":1})"))),
              "invalid type: map, expected a sequence");
    // The message quotes the offending text, so the expected string needs escaped quotes. A lone
    // text is not promoted to a list of one.
    EXPECT_EQ(message_of(values_to_strings(ordered_json::parse(R"("a")"))),
              "invalid type: string \"a\", expected a sequence");
}

TEST(RecordDecode, ListsOfRecords)
{
    // The single expected result for the spellings below: positional array, object with an unknown
    // key, object with its keys reversed, and object with a repeated key.
    const std::vector<Record> one = {{5, "x"}};
    EXPECT_EQ(*values_to_records(ordered_json::parse(R"([[5,"x"]])")), one);
    EXPECT_EQ(*values_to_records(ordered_json::parse(R"([{"rev":5,"blob":"x","more":0}])")), one);
    EXPECT_EQ(*values_to_records(ordered_json::parse(R"([{"blob":"x","rev":5}])")), one);
    // The parsed value already kept the last `rev` only.
    EXPECT_EQ(*values_to_records(ordered_json::parse(R"([{"rev":1,"blob":"x","rev":5}])")), one);
    // An empty list is a success holding no records, not an error.
    EXPECT_TRUE(values_to_records(ordered_json::array())->empty());

    // `{}` lacks both fields and the message names `rev`, so the order in which missing fields are
    // checked is part of what is pinned here. Array length is strict both ways: one element is too
    // few and three are too many. In `[{...},7]` the valid first record does not save the list.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {R"([{"rev":5}])", "missing field `blob`"},
        {R"([{}])", "missing field `rev`"},
        {R"([{"rev":1.5,"blob":"x"}])", "invalid type: floating point `1.5`, expected i64"},
        {R"([[5,"x",1]])", "invalid length 3, expected fewer elements in array"},
        {R"([[5]])", "invalid length 1, expected struct Record with 2 elements"},
        {R"([{"rev":5,"blob":"x"},7])", "invalid type: integer `7`, expected struct Record"},
        {R"({"rev":5,"blob":"x"})", "invalid type: map, expected a sequence"},
        {R"(null)", "invalid type: null, expected a sequence"},
    };
    // The input is streamed into the failure message because the rows share one assertion and
    // could not be told apart otherwise.
    for (const auto& [json, error] : failures)
        EXPECT_EQ(message_of(values_to_records(ordered_json::parse(json))), error) << json;
}

TEST(RecordDecode, ReservationIsBoundedByWhatArrives)
{
    // A long list still reads whole: the reservation bound only limits the first allocation.
    ordered_json list = ordered_json::array();
    // `rev` is set to the index, so the order and the end of the list can be checked from the last
    // element alone.
    for (int i = 0; i < 70000; ++i)
        list.push_back(ordered_json::array({i, "b"}));
    auto records = values_to_records(list);
    ASSERT_TRUE(records);
    // Must be an ASSERT: on an empty vector `back()` below would be undefined behaviour.
    ASSERT_EQ(records->size(), 70000u);
    EXPECT_EQ(records->back().rev, 69999);
}

TEST(BeaconDecode, Datagrams)
{
    // The truncated case at the end of this test takes the first 30 characters, which end just
    // after the opening quote of the `d` value. Changing this text moves the cut and can change
    // the expected error.
    const std::string full = R"({"c":"tesmora1","b":"ab","d":"dev","p":47910,"ch":true})";
    // Together the success cases cover both ends of the range of `p`, 0 and 65535, unknown keys
    // before and after the known ones, and the positional form. `ch` may be left out in either
    // form and then reads as false.
    EXPECT_EQ(*parse_beacon(full), (Beacon{"tesmora1", "ab", "dev", 47910, true}));
    EXPECT_EQ(*parse_beacon(R"({"c":"tesmora1","b":"ab","d":"dev","p":0})"),
              (Beacon{"tesmora1", "ab", "dev", 0, false}));
    EXPECT_EQ(*parse_beacon(R"({"x":[1],"c":"c","b":"b","d":"d","p":65535,"y":{}})"),
              (Beacon{"c", "b", "d", 65535, false}));
    EXPECT_EQ(*parse_beacon(R"(["c","b","d",1])"), (Beacon{"c", "b", "d", 1, false}));

    // 70000 and -1 are integers outside 0 to 65535, so they give "invalid value" and not "invalid
    // type". `["c","b","d"]` stops before the required `p`, although the message counts all 5
    // elements. The zero byte is appended to a std::string because a plain C string would end
    // there; it must count as trailing text. `nulx` starts like null and fails as a broken
    // literal, whereas `hello` fails at its first character.
    const std::vector<std::pair<std::string, std::string>> failures = {
        {R"({"c":"c","b":"b","d":"d","p":70000})", "invalid value: integer `70000`, expected u16"},
        {R"({"c":"c","b":"b","d":"d","p":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"c":"c","b":"b","p":1})", "missing field `d`"},
        {R"({"c":"c","b":"b","d":"d","p":1,"ch":"yes"})", "invalid type: string \"yes\", expected a boolean"},
        {R"(["c","b","d"])", "invalid length 3, expected struct Beacon with 5 elements"},
        {std::string(R"({"c":"c","b":"b","d":"d","p":1})") + '\0', "trailing characters"},
        {"hello", "expected value"},
        {"nulx", "expected ident"},
        {"\xFF", "expected value"},
    };
    for (const auto& [json, error] : failures)
        EXPECT_EQ(without_position(message_of(parse_beacon(json))), error) << json;
    // A datagram cut short in the middle of the text.
    EXPECT_EQ(without_position(message_of(parse_beacon(full.substr(0, 30)))), "EOF while parsing a string");
}

TEST(ExportDecode, Documents)
{
    // The unknown `extra` key and the newline after the closing brace must both be accepted.
    auto document = parse_export("{\"tesmora_export\": 2, \"notes\": [" + N + "], \"images\": [" + I +
                                 "], \"extra\": true}\n");
    ASSERT_TRUE(document) << document.error().message();
    EXPECT_EQ(document->tesmora_export, 2u);
    // The size is asserted first because `notes[0]` on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(document->notes.size(), 1u);
    EXPECT_EQ(document->notes[0].title, "t");
    ASSERT_EQ(document->images.size(), 1u);
    EXPECT_EQ(document->images[0].note_id, "n1");

    // An empty list is fine, as `notes` shows, but a missing one is an error even when there is
    // nothing to list.
    auto no_images = parse_export(R"({"tesmora_export":1,"notes":[]})");
    ASSERT_FALSE(no_images);
    EXPECT_EQ(without_position(no_images.error().message()), "missing field `images`");
    EXPECT_TRUE(has_position(no_images.error().message()));

    // An error deep inside a note comes out unchanged, and it keeps its position because the
    // export is decoded straight from the text. The note has no title either, yet `created` is
    // what gets reported.
    auto bad_note = parse_export(R"({"tesmora_export":1,"notes":[{"id":"a","modified":1}],"images":[]})");
    EXPECT_EQ(without_position(message_of(bad_note)), "missing field `created`");
    EXPECT_TRUE(has_position(message_of(bad_note)));

    // A UTF-8 byte order mark is not skipped, so the text already fails at its first byte.
    EXPECT_EQ(without_position(message_of(parse_export("\xEF\xBB\xBF{}"))), "expected value");
    EXPECT_EQ(without_position(message_of(parse_export(R"({"tesmora_export":-1,"notes":[],"images":[]})"))),
              "invalid value: integer `-1`, expected u32");
    // The positional form needs all three elements; `images` gets no default here either.
    EXPECT_EQ(without_position(message_of(parse_export(R"([1,[]])"))),
              "invalid length 2, expected struct Export with 3 elements");
}

// The parameter is the input text and the expected message. An empty message stands for success,
// because `message_of` returns "" for a result that holds a value.
class PayloadDecodeTest : public ::testing::TestWithParam<std::pair<std::string, std::string>>
{
};

TEST_P(PayloadDecodeTest, Message)
{
    const auto& [json, error] = GetParam();
    auto payload = parse_payload(json);
    // A row that expects success proves only that the text decodes. The decoded contents are
    // checked in KindsAndFields.
    EXPECT_EQ(without_position(message_of(payload)), error) << json;
}

// The tag may come before or after the content, and keys that do not belong to the kind are
// ignored, such as `info` in a note. They must still be valid JSON: the broken `note` inside an
// image fails. A repeated `kind` or `note` is refused. In the positional form the tag is not
// counted, so `["note"]` reports length 0 and an image with four elements reports length 3. An
// empty array has no tag and so reports a missing `kind`.
INSTANTIATE_TEST_SUITE_P(
    Cases, PayloadDecodeTest,
    ::testing::Values(
        std::pair{R"({"note":)" + N + R"(,"kind":"note"})", std::string()},
        std::pair{R"({"kind":"note","note":)" + N + "}", std::string()},
        std::pair{R"({"kind":"note","note":)" + N + R"(,"extra":[1,{"a":null}]})", std::string()},
        std::pair{R"({"kind":"note","note":)" + N + R"(,"info":5})", std::string()},
        std::pair{R"({"kind":"image","info":)" + I + "}", std::string()},
        std::pair{R"({"kind":"image","png":"x"})", std::string("missing field `info`")},
        std::pair{std::string("{}"), std::string("missing field `kind`")},
        std::pair{R"({"note":)" + N + "}", std::string("missing field `kind`")},
        std::pair{std::string("[]"), std::string("missing field `kind`")},
        std::pair{R"({"kind":"note","kind":"image","note":)" + N + "}",
                  std::string("duplicate field `kind`")},
        std::pair{R"({"kind":"note","note":)" + N + R"(,"note":)" + N + "}",
                  std::string("duplicate field `note`")},
        std::pair{R"({"kind":"Note","note":)" + N + "}",
                  std::string("unknown variant `Note`, expected `note` or `image`")},
        std::pair{R"({"kind":1,"note":)" + N + "}",
                  std::string("invalid type: integer `1`, expected variant identifier")},
        std::pair{R"(["note",)" + N + "]", std::string()}, std::pair{R"(["image",)" + I + "]", std::string()},
        std::pair{R"(["image",)" + I + R"(,"x"])", std::string()},
        std::pair{std::string(R"(["note"])"),
                  std::string("invalid length 0, expected struct variant Payload::Note with 3 elements")},
        std::pair{std::string(R"(["image"])"),
                  std::string("invalid length 0, expected struct variant Payload::Image with 2 elements")},
        std::pair{R"(["note",)" + N + ",1]", std::string("invalid type: integer `1`, expected a sequence")},
        std::pair{R"(["image",)" + I + R"(,"x",0])",
                  std::string("invalid length 3, expected 2 elements in sequence")},
        std::pair{std::string(R"("note")"),
                  std::string("invalid type: string \"note\", expected internally tagged enum Payload")},
        std::pair{std::string("12"),
                  std::string("invalid type: integer `12`, expected internally tagged enum Payload")},
        std::pair{std::string("true"),
                  std::string("invalid type: boolean `true`, expected internally tagged enum Payload")},
        std::pair{std::string("null"),
                  std::string("invalid type: null, expected internally tagged enum Payload")},
        std::pair{std::string(""), std::string("EOF while parsing a value")},
        std::pair{std::string("x"), std::string("expected value")},
        std::pair{R"({"kind":"image","info":)" + I + R"(,"png":null})",
                  std::string("invalid type: null, expected a string")},
        std::pair{std::string(R"({"kind":"note","note":{"id":"a","modified":1}})"),
                  std::string("missing field `created`")},
        std::pair{
            std::string(
                R"({"kind":"note","note":{"id":"a","title":"x","title":"y","created":1,"modified":1}})"),
            std::string("duplicate field `title`")},
        std::pair{std::string(R"({"kind":"note","note":["a","t","b","f",1,2,true,false,true,"s",{},0]})"),
                  std::string("invalid length 12, expected 11 elements in sequence")},
        std::pair{
            std::string(
                R"({"kind":"image","info":{"id":"i","note_id":"n","created":1,"modified":2,"strokes":[{"color":1,"width":1,"points":[[1,2,3]]}]}})"),
            std::string("invalid length 3, expected 2 elements in sequence")},
        std::pair{std::string(R"({"kind":"image","note":{"broken":[}})"), std::string("expected value")},
        std::pair{R"({"kind":"note","note":)" + N + "}\n", std::string()},
        std::pair{R"({"kind":"note","note":)" + N + "}x", std::string("trailing characters")}));

TEST(PayloadDecode, KindsAndFields)
{
    // The content comes before the tag, so it has to be held back until `kind` says how to decode
    // it.
    auto note = parse_payload(R"({"note":)" + N + R"(,"kind":"note"})");
    ASSERT_TRUE(note);
    // Checked first because `std::get` throws when the variant holds the other alternative.
    ASSERT_TRUE(std::holds_alternative<Payload::Note>(note->content));
    EXPECT_EQ(std::get<Payload::Note>(note->content).note.title, "t");

    auto image = parse_payload(R"(["image",)" + I + R"(,"x"])");
    ASSERT_TRUE(image);
    const auto& content = std::get<Payload::Image>(image->content);
    EXPECT_EQ(content.info.id, "i1");
    EXPECT_EQ(content.png, "x");
    // A missing `png` reads as empty text. The temporary payload lives until the end of this
    // statement, so reaching into it here is valid.
    EXPECT_EQ(std::get<Payload::Image>(parse_payload(R"({"kind":"image","info":)" + I + "}")->content).png,
              "");
}

// The content of a payload is buffered and decoded after the text has been read, so its errors
// have no position to report. The tag is checked during reading and does have one.
TEST(PayloadDecode, BufferedFieldsCarryNoPositionButTheTagDoes)
{
    auto buffered = parse_payload(R"({"kind":"note","note":{"id":"a","modified":1}})");
    // Compared without `without_position` on purpose: a position at the end would make this fail.
    EXPECT_EQ(message_of(buffered), "missing field `created`");
    auto tag = parse_payload(R"({"kind":"Note"})");
    EXPECT_TRUE(has_position(message_of(tag))) << message_of(tag);
    // The same broken note inside an export, as a contrast: nothing is buffered there, so the
    // position is kept.
    auto document = parse_export(R"({"tesmora_export":1,"notes":[{"id":"a","modified":1}],"images":[]})");
    EXPECT_TRUE(has_position(message_of(document)));
}

// The buffer must keep signed, unsigned and floating numbers apart. 18446744073709551615 is the
// largest unsigned 64-bit value and has to be refused, not wrapped to -1. 1.0 must stay a floating
// number and not pass as the integer 1. -9223372036854775808 is the smallest i64 and has to be
// accepted.
TEST(PayloadDecode, BufferedNumbersKeepTheirKinds)
{
    // Numbers read before the tag are decoded later by the same rules as from the text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"note":{"id":"a","created":-5,"modified":18446744073709551615},"kind":"note"})",
         "invalid value: integer `18446744073709551615`, expected i64"},
        {R"({"note":{"id":"a","created":1.0,"modified":1},"kind":"note"})",
         "invalid type: floating point `1.0`, expected i64"},
        {R"({"note":{"id":"a","created":-9223372036854775808,"modified":1},"kind":"note"})", ""},
        {R"({"info":{"id":"i","note_id":"n","created":1,"modified":1,"strokes":[[-1,1,false,[]]]},"kind":"image"})",
         "invalid value: integer `-1`, expected u32"},
    };
    // An empty `error` means that decoding must succeed. The messages are compared whole, which
    // also shows that they carry no position.
    for (const auto& [json, error] : cases)
        EXPECT_EQ(message_of(parse_payload(json)), error) << json;
}

} // namespace
} // namespace tesmora::records
