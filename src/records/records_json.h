#pragma once
// Where JSON enters and leaves the notes data: the columns of the database, the bytes received from
// a peer or read from an export document, and JSON values a caller has already parsed out of a
// larger answer. Readers return the record or one error; what a failure means is the caller's rule
// (a column that does not read takes its default, a datagram that fails is ignored...).
//
// Whole-text readers skip white space around the one value and refuse anything after it
// ("trailing characters"); their messages end with " at line {} column {}".

#include "error/result.h"
#include "records/exchanged_records.h"
#include "records/records.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::records {

// Bytes received from a peer or read from a file.
Result<Payload> parse_payload(std::string_view bytes);
Result<Beacon> parse_beacon(std::string_view bytes);
Result<Export> parse_export(std::string_view bytes);

// Database columns, read...
Result<SecretMarks> parse_secrets_column(std::string_view text);
Result<std::vector<Stroke>> parse_strokes_column(std::string_view text);
Result<std::vector<std::string>> parse_words_column(std::string_view text);
Result<std::vector<Point>> parse_points_column(std::string_view text);
// ...and written, compact.
std::string secrets_column(const SecretMarks& marks);
std::string strokes_column(const std::vector<Stroke>& strokes);
std::string words_column(const std::vector<std::string>& words);
std::string points_column(const std::vector<Point>& points);

// A whole JSON text holding one record (object or array form).
Result<Note> parse_note(std::string_view text);
Result<ImageInfo> parse_image_info(std::string_view text);

// An already parsed JSON array, element by element in order; the first element that does not read
// fails the whole list. Anything but an array fails with "invalid type: {}, expected a sequence".
Result<std::vector<std::string>> values_to_strings(const nlohmann::ordered_json& value);
Result<std::vector<Record>> values_to_records(const nlohmann::ordered_json& value);
Result<std::vector<Point>> values_to_points(const nlohmann::ordered_json& value);

// One record from an already parsed JSON value (object or array form).
Result<Note> note_from_value(const nlohmann::ordered_json& value);
Result<ImageInfo> image_info_from_value(const nlohmann::ordered_json& value);

// The JSON values of the records, for documents built around them (`ordered_json j = note;`). Keys
// in the order of the written forms; a float holds the double nearest to its shortest decimal text,
// so that dumping it writes that text.
void to_json(nlohmann::ordered_json& json, const SecretMarks& marks);
void to_json(nlohmann::ordered_json& json, const Note& note);
void to_json(nlohmann::ordered_json& json, const Stroke& stroke);
void to_json(nlohmann::ordered_json& json, const ImageInfo& info);
void to_json(nlohmann::ordered_json& json, const Point& point);
void to_json(nlohmann::ordered_json& json, const Record& record);
void to_json(nlohmann::ordered_json& json, const Beacon& beacon);
void to_json(nlohmann::ordered_json& json, const Export& document);
void to_json(nlohmann::ordered_json& json, const Payload& payload);

// A JSON value written in a layout: UTF-8 as is, only '"', '\\' and control characters escaped; a
// byte sequence that is not UTF-8 is written as U+FFFD. Never throws.
std::string write_json(const nlohmann::ordered_json& json, JsonLayout layout);

} // namespace tesmora::records
