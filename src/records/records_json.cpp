// The entry points of JSON into the notes data: whole texts and byte strings, and values the
// caller has already parsed.

#include "records/records_json.h"

#include "records/json_struct.h"
#include "records/json_text_decoder.h"
#include "records/json_tree_decoder.h"

#include <nlohmann/json.hpp>

namespace tesmora::records {

namespace {

// One value read from the whole text by `decode`, then nothing but white space.
template <typename T, typename Decode> Result<T> parse_whole(std::string_view text, Decode decode)
{
    // The decoder type is concrete here, but the callables handed in take the JsonDecoder base,
    // which lets decode_string_list serve this path and from_value alike.
    JsonTextDecoder reader(text);
    auto value = decode(reader);
    // A failed read returns its own error, and finish is asked only after a complete value.
    if (!value) return value;
    // For `["a"] x` the list reads well, then finish meets the x and its error replaces the list.
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

// Counterpart of parse_whole for a value that is already parsed: with no text left behind the
// value, it has no finish step.
template <typename T, typename Decode>
Result<T> from_value(const nlohmann::ordered_json& value, Decode decode)
{
    auto reader = make_value_decoder(value);
    return decode(*reader);
}

} // namespace

Result<Payload> parse_payload(std::string_view bytes)
{
    return parse_json_text<Payload>(bytes);
}

Result<Beacon> parse_beacon(std::string_view bytes)
{
    return parse_json_text<Beacon>(bytes);
}

Result<Export> parse_export(std::string_view bytes)
{
    return parse_json_text<Export>(bytes);
}

Result<SecretMarks> parse_secrets_column(std::string_view text)
{
    return parse_json_text<SecretMarks>(text);
}

Result<std::vector<Stroke>> parse_strokes_column(std::string_view text)
{
    // The result type is spelled out because it cannot be deduced from the arguments.
    // Stroke::deserialize reads the single elements.
    return parse_whole<std::vector<Stroke>>(
        text, [](JsonDecoder& reader) { return decode_list<Stroke>(reader, Stroke::deserialize); });
}

Result<std::vector<std::string>> parse_words_column(std::string_view text)
{
    return parse_whole<std::vector<std::string>>(text, decode_string_list);
}

Result<std::vector<Point>> parse_points_column(std::string_view text)
{
    return parse_whole<std::vector<Point>>(
        text, [](JsonDecoder& reader) { return decode_list<Point>(reader, Point::deserialize); });
}

Result<Note> parse_note(std::string_view text)
{
    return parse_json_text<Note>(text);
}

Result<ImageInfo> parse_image_info(std::string_view text)
{
    return parse_json_text<ImageInfo>(text);
}

Result<std::vector<std::string>> values_to_strings(const nlohmann::ordered_json& value)
{
    return from_value<std::vector<std::string>>(value, decode_string_list);
}

Result<std::vector<Record>> values_to_records(const nlohmann::ordered_json& value)
{
    // Each element goes through Record::deserialize, and decode_list supplies the list around it.
    return from_value<std::vector<Record>>(
        value, [](JsonDecoder& reader) { return decode_list<Record>(reader, Record::deserialize); });
}

Result<std::vector<Point>> values_to_points(const nlohmann::ordered_json& value)
{
    // Shares Point::deserialize with parse_points_column, so a change to the element reader
    // affects stored columns and values parsed by a caller together.
    return from_value<std::vector<Point>>(
        value, [](JsonDecoder& reader) { return decode_list<Point>(reader, Point::deserialize); });
}

Result<Note> note_from_value(const nlohmann::ordered_json& value)
{
    return from_json_value<Note>(value);
}

Result<ImageInfo> image_info_from_value(const nlohmann::ordered_json& value)
{
    return from_json_value<ImageInfo>(value);
}

} // namespace tesmora::records
