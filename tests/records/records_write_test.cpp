// The written JSON forms: exact compact and pretty texts, string escaping, float texts, non-finite
// numbers, and round trips through every reader.

#include "records/json_text_decoder.h"
#include "records/json_tree_decoder.h"
#include "records/records_json.h"
#include "records_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace tesmora::records {
namespace {

using nlohmann::ordered_json;
using testing::message_of;

// Pins the exact JSON text written for each record, then proves that the readers accept that text
// and give back equal records. The two sample builders fill a note and an image with awkward
// values, and both the exact-text tests and the round trips use them. Changing a sample value
// therefore means changing the expected text as well. Further tests cover what JSON cannot hold
// directly: non-finite floats and bytes that are not UTF-8. Samples are built afresh on each call,
// so no test depends on another.
Note sample_note()
{
    Note note;
    note.id = "n";
    // Mixes characters that need escaping (tab, quote, control byte 0x01) with ones that must pass
    // unchanged: the two UTF-8 bytes of é, the slash and 0x7F.
    note.title = "a\tb\"c\x01\xC3\xA9/\x7F";
    // Covers the remaining short escapes: newline, backslash, carriage return, backspace and form
    // feed.
    note.body = "l1\nl2\\\r\b\f";
    note.folder = "x/y";
    note.created = -5;
    // Too large for 32 bits, so a narrowing anywhere on the way out or back would show. The
    // negative `created` does the same for the sign.
    note.modified = 1700000000000;
    // `deleted` keeps its default of false, so the sample also carries the unusual pair of purged
    // but not deleted.
    note.purged = true;
    note.pinned = true;
    note.source = "keep:1";
    // The first list is `yes` and the second is `no`; leaving one empty covers both forms of a
    // list in one record.
    note.secrets = {{"d1"}, {}};
    return note;
}

ImageInfo sample_image()
{
    ImageInfo info;
    info.id = "i";
    info.note_id = "n";
    info.created = 1;
    info.modified = 2;
    info.deleted = true;
    // The colour equals 4278190335, which is above the signed 32-bit maximum and would come out
    // negative if written as an int. 0.1f has no exact binary form and must still be written as
    // 0.1.
    info.strokes = {Stroke{0xFF0000FFu, 4.0f, true, {{10.0f, 12.5f}, {0.1f, -3.0f}}}};
    info.words = {"plage"};
    return info;
}

TEST(RecordWrite, StrokeAndEmptyMarksCompact)
{
    Stroke stroke{255, 4.0f, false, {{10.0f, 12.5f}}};
    EXPECT_EQ(stroke.serialize(JsonLayout::compact),
              R"({"color":255,"width":4.0,"highlighter":false,"points":[[10.0,12.5]]})");
    // Empty lists are written as `[]` and not left out, and the column text is the same as the
    // compact form.
    EXPECT_EQ(SecretMarks{}.serialize(JsonLayout::compact), R"({"yes":[],"no":[]})");
    EXPECT_EQ(secrets_column(SecretMarks{}), R"({"yes":[],"no":[]})");
}

TEST(RecordWrite, StrokePretty)
{
    Stroke stroke{255, 4.0f, false, {{10.0f, 12.5f}}};
    // Pretty output indents by two spaces per level and puts each coordinate of a point on its own
    // line. There is no newline after the last brace.
    EXPECT_EQ(stroke.serialize(JsonLayout::pretty), "{\n"
                                                    "  \"color\": 255,\n"
                                                    "  \"width\": 4.0,\n"
                                                    "  \"highlighter\": false,\n"
                                                    "  \"points\": [\n"
                                                    "    [\n"
                                                    "      10.0,\n"
                                                    "      12.5\n"
                                                    "    ]\n"
                                                    "  ]\n"
                                                    "}");
}

TEST(RecordWrite, NoteCompactEscapesOnlyWhatJsonNeeds)
{
    EXPECT_EQ(
        sample_note().serialize(JsonLayout::compact),
        "{\"id\":\"n\",\"title\":\"a\\tb\\\"c\\u0001\xC3\xA9/\x7F\",\"body\":\"l1\\nl2\\\\\\r\\b\\f\","
        "\"folder\":\"x/y\",\"created\":-5,\"modified\":1700000000000,\"deleted\":false,\"purged\":true,"
        "\"pinned\":true,\"source\":\"keep:1\",\"secrets\":{\"yes\":[\"d1\"],\"no\":[]}}");
}

TEST(RecordWrite, NotePretty)
{
    Note note;
    note.id = "n";
    note.created = 1;
    note.modified = 2;
    // With `yes` filled and `no` empty, the text shows both list styles: a filled list is spread
    // over lines, an empty one stays `[]` on one line even in the pretty layout.
    note.secrets.yes = {"d1"};
    EXPECT_EQ(note.serialize(JsonLayout::pretty), "{\n"
                                                  "  \"id\": \"n\",\n"
                                                  "  \"title\": \"\",\n"
                                                  "  \"body\": \"\",\n"
                                                  "  \"folder\": \"\",\n"
                                                  "  \"created\": 1,\n"
                                                  "  \"modified\": 2,\n"
                                                  "  \"deleted\": false,\n"
                                                  "  \"purged\": false,\n"
                                                  "  \"pinned\": false,\n"
                                                  "  \"source\": \"\",\n"
                                                  "  \"secrets\": {\n"
                                                  "    \"yes\": [\n"
                                                  "      \"d1\"\n"
                                                  "    ],\n"
                                                  "    \"no\": []\n"
                                                  "  }\n"
                                                  "}");
}

TEST(RecordWrite, ImageInfoCompact)
{
    // The fields come in a fixed order and the points are written as bare pairs, without x or y
    // names.
    EXPECT_EQ(
        sample_image().serialize(JsonLayout::compact),
        R"({"id":"i","note_id":"n","created":1,"modified":2,"deleted":true,"strokes":[{"color":4278190335,)"
        R"("width":4.0,"highlighter":true,"points":[[10.0,12.5],[0.1,-3.0]]}],"words":["plage"]})");
}

TEST(RecordWrite, ImageInfoPrettyWithoutStrokes)
{
    // Fields left at their defaults are still written, as 0, false or an empty list, so the reader
    // does not have to fill them in.
    ImageInfo info;
    info.id = "i";
    info.note_id = "n";
    EXPECT_EQ(info.serialize(JsonLayout::pretty), "{\n"
                                                  "  \"id\": \"i\",\n"
                                                  "  \"note_id\": \"n\",\n"
                                                  "  \"created\": 0,\n"
                                                  "  \"modified\": 0,\n"
                                                  "  \"deleted\": false,\n"
                                                  "  \"strokes\": [],\n"
                                                  "  \"words\": []\n"
                                                  "}");
}

TEST(RecordWrite, ExchangedRecords)
{
    // The parentheses around the braces are needed: EXPECT_EQ is a macro, and the preprocessor
    // would otherwise take the commas inside the braces as argument separators.
    EXPECT_EQ(Point({"appeler", "2026-01-02T09:30", "a_faire"}).serialize(JsonLayout::compact),
              R"({"texte":"appeler","echeance":"2026-01-02T09:30","genre":"a_faire"})");
    EXPECT_EQ(points_column({{"a", "", "suivi"}, {"b", "", ""}}),
              R"([{"texte":"a","echeance":"","genre":"suivi"},{"texte":"b","echeance":"","genre":""}])");
    EXPECT_EQ(Record({-1, "QUJD"}).serialize(JsonLayout::compact), R"({"rev":-1,"blob":"QUJD"})");
    EXPECT_EQ(Beacon({"tesmora1", "ab", "dev", 47910, true}).serialize(JsonLayout::compact),
              R"({"c":"tesmora1","b":"ab","d":"dev","p":47910,"ch":true})");
    Note note;
    note.id = "n";
    // `kind` is written first and is derived from the alternative held by the variant; it is not
    // stored in the note.
    EXPECT_EQ((Payload{Payload::Note{note}}).serialize(JsonLayout::compact),
              R"({"kind":"note","note":{"id":"n","title":"","body":"","folder":"","created":0,"modified":0,)"
              R"("deleted":false,"purged":false,"pinned":false,"source":"","secrets":{"yes":[],"no":[]}}})");
    ImageInfo info;
    info.id = "i";
    // An image payload has `png` beside `info`, not inside it, so the picture data stays out of
    // the image record itself.
    EXPECT_EQ((Payload{Payload::Image{info, "iVBO"}}).serialize(JsonLayout::compact),
              R"({"kind":"image","info":{"id":"i","note_id":"","created":0,"modified":0,"deleted":false,)"
              R"("strokes":[],"words":[]},"png":"iVBO"})");
    EXPECT_EQ(words_column({"a", "b\"c"}), R"(["a","b\"c"])");
}

TEST(RecordWrite, EmptyExportPretty)
{
    EXPECT_EQ((Export{1, {}, {}}).serialize(JsonLayout::pretty), "{\n"
                                                                 "  \"tesmora_export\": 1,\n"
                                                                 "  \"notes\": [],\n"
                                                                 "  \"images\": []\n"
                                                                 "}");
}

// A float is written with the fewest digits that still identify it, and whole numbers keep ".0".
// 0.1f widened to double would print as 0.10000000149011612; the text must be 0.1 instead.
// 16777216.0f must come out in plain digits, without an exponent.
TEST(RecordWrite, FloatsAreShortestAndKeepAPoint)
{
    const std::vector<std::pair<float, std::string>> cases = {
        {3.0f, "3.0"},      {0.1f, "0.1"}, {-2.5f, "-2.5"},           {16777216.0f, "16777216.0"},
        {1.0e-3f, "0.001"}, {0.0f, "0.0"}, {123456.79f, "123456.79"},
    };
    for (const auto& [value, text] : cases) {
        // The value travels as the stroke's width; the other fields are fixed so that the expected
        // text differs in that one place.
        Stroke stroke{0, value, false, {}};
        EXPECT_EQ(stroke.serialize(JsonLayout::compact),
                  R"({"color":0,"width":)" + text + R"(,"highlighter":false,"points":[]})")
            << value;
    }
}

TEST(RecordWrite, FloatsReadBackToTheSameValue)
{
    // Covers the largest finite floats of both signs, the smallest normal one, and 1.0e-45f, which
    // rounds to the smallest subnormal. 16777217 does not fit a float and is already 16777216
    // before the test starts.
    const std::vector<float> values = {0.1f,     1.0f / 3.0f, 3.4028235e38f, -3.4028235e38f, 1.17549435e-38f,
                                       1.0e-45f, 1.0e20f,     7.0e-10f,      16777217.0f,    -0.0f};
    for (float value : values) {
        // The value is used as the width and, in both signs, as a coordinate, so the two places
        // where floats are written are both covered.
        std::vector<Stroke> strokes = {Stroke{7, value, false, {{value, -value}}}};
        auto back = parse_strokes_column(strokes_column(strokes));
        ASSERT_TRUE(back) << value << ": " << back.error().message();
        EXPECT_EQ(*back, strokes) << strokes_column(strokes);
        // -0.0f == 0.0f is true, so comparing values cannot reveal a lost minus sign; the sign bit
        // has to be checked separately.
        EXPECT_EQ(std::signbit(back->front().width), std::signbit(value));
    }
}

// JSON has no text for NaN or infinity, so the list writers leave out what contains them. A bad
// coordinate drops its point, a bad width drops its stroke.
TEST(RecordWrite, NonFiniteNumbersAreNeverWritten)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first stroke keeps two of its four points, those without NaN or infinity. The second and
    // third are dropped for their width, even though the second has a valid point. The fourth
    // stays although it has no points: being empty is no reason to drop a stroke.
    std::vector<Stroke> strokes = {
        Stroke{1, 2.0f, false, {{1.0f, 2.0f}, {nan, 3.0f}, {4.0f, -inf}, {5.0f, 6.0f}}},
        Stroke{2, nan, false, {{1.0f, 1.0f}}},
        Stroke{3, inf, true, {}},
        Stroke{4, 1.0f, true, {}},
    };
    std::string column = strokes_column(strokes);
    EXPECT_EQ(column, R"([{"color":1,"width":2.0,"highlighter":false,"points":[[1.0,2.0],[5.0,6.0]]},)"
                      R"({"color":4,"width":1.0,"highlighter":true,"points":[]}])");
    // The column stays readable: one bad number costs its point or stroke, not the whole drawing.
    auto back = parse_strokes_column(column);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(back->size(), 2u);

    // A stroke serialized on its own has no list to be left out of, so its NaN width is written as
    // 0.0 instead.
    EXPECT_EQ(Stroke({1, nan, false, {}}).serialize(JsonLayout::compact),
              R"({"color":1,"width":0.0,"highlighter":false,"points":[]})");
    ImageInfo info;
    info.strokes = strokes;
    // The same strokes nested in an image must also give readable text; the check is just that
    // parsing succeeds.
    EXPECT_TRUE(parse_image_info(info.serialize(JsonLayout::compact)));
}

TEST(RecordWrite, TextThatIsNotUtf8IsWrittenAsReplacementCharacters)
{
    Note note;
    note.id = "n";
    // The literal is split because a hex escape takes as many hex digits as follow: `b` is one, so
    // "\xFFb" would be read as a single escape that is too large for a char.
    note.title = "a\xFF"
                 "b";
    std::string text = note.serialize(JsonLayout::compact);
    auto back = parse_note(text);
    ASSERT_TRUE(back) << back.error().message();
    // The bytes EF BF BD are U+FFFD, the replacement character. The one bad byte becomes one such
    // character and its neighbours survive, so the change is lossy but the note stays readable.
    EXPECT_EQ(back->title, "a\xEF\xBF\xBD"
                           "b");
}

TEST(RecordWrite, ValuesEmbedInLargerDocuments)
{
    // The vector of records converts straight to a JSON value, so records can be placed in an
    // answer without being written to text and parsed again.
    ordered_json answer = {{"device", "d"}, {"records", std::vector<Record>{{1, "x"}}}};
    EXPECT_EQ(write_json(answer, JsonLayout::compact), R"({"device":"d","records":[{"rev":1,"blob":"x"}]})");
    // `dump` is the library's own writer, so the stored number itself must be the double nearest
    // to 0.1. A plainly widened float would print as 0.10000000149011612.
    ordered_json stroke = Stroke{1, 0.1f, false, {}};
    EXPECT_EQ(stroke.dump(), R"({"color":1,"width":0.1,"highlighter":false,"points":[]})");
}

// Every record read back from each layout, from text and from a parsed value, equals itself.
template <typename T> void expect_round_trip(const T& record)
{
    for (auto layout : {JsonLayout::compact, JsonLayout::pretty}) {
        std::string text = record.serialize(layout);
        auto from_text = parse_json_text<T>(text);
        // Inside a helper, ASSERT returns from the helper alone. The caller still goes on to the
        // next record, even though the test is marked as failed.
        ASSERT_TRUE(from_text) << text << "\n" << from_text.error().message();
        EXPECT_EQ(*from_text, record) << text;
        // The second path goes through a parsed value, so the text decoder and the tree decoder
        // are held to the same result.
        auto from_value = from_json_value<T>(ordered_json::parse(text));
        ASSERT_TRUE(from_value) << text << "\n" << from_value.error().message();
        EXPECT_EQ(*from_value, record) << text;
    }
}

TEST(RecordRoundTrip, EveryRecordInBothLayouts)
{
    expect_round_trip(sample_note());
    expect_round_trip(Note{});
    expect_round_trip(sample_image());
    expect_round_trip(ImageInfo{});
    // The temporary image lives until the call returns, so the reference to its first stroke stays
    // valid inside the helper.
    expect_round_trip(sample_image().strokes.front());
    expect_round_trip(SecretMarks{{"a", "b"}, {"c"}});
    expect_round_trip(Point{"x\ny", "2026-01-02", "rendez_vous"});
    // The smallest int64_t has no positive counterpart, so a reader that parsed the digits first
    // and negated them afterwards would overflow.
    expect_round_trip(Record{std::numeric_limits<int64_t>::min(), "blob"});
    expect_round_trip(Beacon{"tesmora1", "b", "d", 65535, true});
    expect_round_trip(Export{1, {sample_note(), Note{}}, {sample_image()}});
    expect_round_trip(Payload{Payload::Note{sample_note()}});
    expect_round_trip(Payload{Payload::Image{sample_image(), "iVBORw0KGgo="}});
}

TEST(RecordRoundTrip, ColumnsReadBackWhatWasWritten)
{
    SecretMarks marks{{"a"}, {"b", "c"}};
    EXPECT_EQ(*parse_secrets_column(secrets_column(marks)), marks);
    // The empty word must come back as an entry of its own, and the quote inside a word must be
    // escaped so that it does not end the text.
    std::vector<std::string> words = {"été", "", "a\"b"};
    EXPECT_EQ(*parse_words_column(words_column(words)), words);
    std::vector<Point> points = {{"a", "2026-01-02", "a_faire"}, {"b", "", ""}};
    EXPECT_EQ(*parse_points_column(points_column(points)), points);
    EXPECT_EQ(*parse_strokes_column(strokes_column(sample_image().strokes)), sample_image().strokes);
}

// Neither writing nor reading may repair this combination: `purged` must not be cleared and
// `deleted` must not be set to match it.
TEST(RecordRoundTrip, PurgedButNotDeletedIsWrittenExactlySo)
{
    Note note;
    note.id = "n";
    note.purged = true;
    auto back = parse_note(note.serialize(JsonLayout::compact));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->purged);
    EXPECT_FALSE(back->deleted);
}

} // namespace
} // namespace tesmora::records
