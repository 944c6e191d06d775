// The written JSON forms of every record: each record builds its JSON value with its keys in
// declared order, and one writer lays the value out compact or pretty.

#include "records/exchanged_records.h"
#include "records/records.h"
#include "records/records_json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <type_traits>

namespace tesmora::records {

using nlohmann::ordered_json;

namespace {

// The double nearest to the float's shortest decimal text: the writer's own shortest text of that
// double is then the float's ("0.1", not "0.10000000149011612").
double shortest_float_value(float value)
{
    // 32 characters are ample: the shortest text of a finite float, such as "-1.1754944e-38",
    // takes about half of that.
    char buffer[32];
    // Without a precision, to_chars writes the fewest digits that read back as the same float.
    // 2.3f becomes "2.3" and is read again as the double 2.3, where a plain cast would give
    // 2.299999952316284.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // The plain widening is the fallback, kept if the text cannot be made.
    double widened = value;
    if (ec == std::errc()) std::from_chars(buffer, end, widened);
    return widened;
}

ordered_json string_list(const std::vector<std::string>& texts)
{
    // An explicit array makes an empty list come out as []; a default-constructed value would be
    // written as null.
    ordered_json list = ordered_json::array();
    for (const auto& text : texts)
        list.push_back(text);
    return list;
}

ordered_json stroke_list(const std::vector<Stroke>& strokes)
{
    // Leaves out strokes whose width is NaN or infinite, since JSON has no number for them. The
    // written list can therefore be shorter than the one passed in, while the order of the rest is
    // kept.
    ordered_json list = ordered_json::array();
    for (const auto& stroke : strokes)
        if (std::isfinite(stroke.width)) list.push_back(stroke);
    return list;
}

} // namespace

std::string write_json(const ordered_json& json, JsonLayout layout)
{
    // An indent of 2 puts each element on its own line, two spaces deeper per level; -1 writes
    // everything on one line. The replace handler is needed because the library's default throws
    // on invalid UTF-8.
    return json.dump(layout == JsonLayout::pretty ? 2 : -1, ' ', false,
                     ordered_json::error_handler_t::replace);
}

void to_json(ordered_json& json, const SecretMarks& marks)
{
    // Starting from a fresh object discards whatever the target held. ordered_json keeps keys in
    // insertion order, so here and in the functions below the order of the assignments is the
    // order of the written keys.
    json = ordered_json::object();
    json["yes"] = string_list(marks.yes);
    json["no"] = string_list(marks.no);
}

void to_json(ordered_json& json, const Note& note)
{
    json = ordered_json::object();
    json["id"] = note.id;
    json["title"] = note.title;
    json["body"] = note.body;
    json["folder"] = note.folder;
    json["created"] = note.created;
    json["modified"] = note.modified;
    json["deleted"] = note.deleted;
    json["purged"] = note.purged;
    json["pinned"] = note.pinned;
    json["source"] = note.source;
    json["secrets"] = note.secrets;
}

void to_json(ordered_json& json, const Stroke& stroke)
{
    json = ordered_json::object();
    json["color"] = stroke.color;
    // The 0.0 is reached only by a stroke converted on its own, because stroke_list drops such a
    // stroke before it gets here.
    json["width"] = std::isfinite(stroke.width) ? shortest_float_value(stroke.width) : 0.0;
    json["highlighter"] = stroke.highlighter;
    ordered_json points = ordered_json::array();
    // A point is dropped whole if either coordinate is not finite, so pairs never shift: (1.5, 2)
    // and (NaN, 3) give [[1.5,2.0]].
    for (auto [x, y] : stroke.points)
        if (std::isfinite(x) && std::isfinite(y))
            points.push_back(ordered_json::array({shortest_float_value(x), shortest_float_value(y)}));
    json["points"] = std::move(points);
}

void to_json(ordered_json& json, const ImageInfo& info)
{
    json = ordered_json::object();
    json["id"] = info.id;
    json["note_id"] = info.note_id;
    json["created"] = info.created;
    json["modified"] = info.modified;
    json["deleted"] = info.deleted;
    // Goes through stroke_list rather than a direct conversion, so that the width filter applies
    // here as it does in strokes_column.
    json["strokes"] = stroke_list(info.strokes);
    json["words"] = string_list(info.words);
}

void to_json(ordered_json& json, const Point& point)
{
    json = ordered_json::object();
    json["texte"] = point.texte;
    json["echeance"] = point.echeance;
    json["genre"] = point.genre;
}

void to_json(ordered_json& json, const Record& record)
{
    json = ordered_json::object();
    json["rev"] = record.rev;
    json["blob"] = record.blob;
}

void to_json(ordered_json& json, const Beacon& beacon)
{
    json = ordered_json::object();
    json["c"] = beacon.c;
    json["b"] = beacon.b;
    json["d"] = beacon.d;
    json["p"] = beacon.p;
    json["ch"] = beacon.ch;
}

void to_json(ordered_json& json, const Export& document)
{
    json = ordered_json::object();
    json["tesmora_export"] = document.tesmora_export;
    // Built as an array first, so an export without notes still carries "notes": [] instead of
    // null or a missing key. The images below follow the same rule.
    ordered_json notes = ordered_json::array();
    for (const auto& note : document.notes)
        notes.push_back(note);
    json["notes"] = std::move(notes);
    ordered_json images = ordered_json::array();
    for (const auto& info : document.images)
        images.push_back(info);
    json["images"] = std::move(images);
}

void to_json(ordered_json& json, const Payload& payload)
{
    json = ordered_json::object();
    // The alternative held by the variant decides the "kind" tag, and the tag tells which keys
    // follow it.
    if (const auto* note = std::get_if<Payload::Note>(&payload.content)) {
        json["kind"] = "note";
        json["note"] = note->note;
        // An absent lineage or base leaves its key out altogether rather than writing null. The
        // two are independent of each other.
        if (note->lineage) json["lineage"] = *note->lineage;
        if (note->base) {
            // A braced list of pairs that each begin with a string becomes an object. Only these
            // four fields of the base are written.
            json["base"] = ordered_json{{"title", note->base->title},
                                        {"body", note->base->body},
                                        {"folder", note->base->folder},
                                        {"modified", note->base->modified}};
        }
    } else {
        // std::get throws if the variant holds something else, so a further kind of content would
        // need its own branch before this one.
        const auto& image = std::get<Payload::Image>(payload.content);
        json["kind"] = "image";
        json["info"] = image.info;
        json["png"] = image.png;
    }
}

std::string SecretMarks::serialize(JsonLayout layout) const
{
    // Passing *this converts it through the to_json overload for its type. The other serialize
    // methods work the same way, so a record has one key layout whether it is written alone or
    // nested in another.
    return write_json(*this, layout);
}

std::string Note::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string Stroke::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string ImageInfo::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string Point::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string Record::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string Beacon::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string Export::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string Payload::serialize(JsonLayout layout) const
{
    return write_json(*this, layout);
}

std::string secrets_column(const SecretMarks& marks)
{
    return marks.serialize(JsonLayout::compact);
}

std::string strokes_column(const std::vector<Stroke>& strokes)
{
    // The column is the bare array, with no object around it, which is the shape
    // parse_strokes_column reads.
    return write_json(stroke_list(strokes), JsonLayout::compact);
}

std::string words_column(const std::vector<std::string>& words)
{
    return write_json(string_list(words), JsonLayout::compact);
}

std::string points_column(const std::vector<Point>& points)
{
    // Without any points this stays an empty array and the column holds "[]".
    ordered_json list = ordered_json::array();
    for (const auto& point : points)
        list.push_back(point);
    return write_json(list, JsonLayout::compact);
}

} // namespace tesmora::records
