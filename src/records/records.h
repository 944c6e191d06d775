#pragma once
// The records of the notes data. Plain values: each owns its texts and lists and refers to another
// record only by id. Their JSON forms are declared beside them (records_json.h).

#include "error/result.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tesmora::records {

class JsonDecoder;

// The two layouts of written JSON: compact (no white space; everything stored or sent) and pretty
// (two spaces per level; the export document, which a person may read).
enum class JsonLayout { compact, pretty };

// The user's answers about the secrets detected in one note: short digests of the values confirmed
// as passwords (`yes`) and of the values declared not secret (`no`).
struct SecretMarks
{
    std::vector<std::string> yes;
    std::vector<std::string> no;

    // The JSON object {"yes":[...],"no":[...]}; both lists default to empty when absent.
    std::string serialize(JsonLayout layout) const;
    static Result<SecretMarks> deserialize(JsonDecoder& reader);

    bool operator==(const SecretMarks&) const = default;
};

struct Note
{
    std::string id;
    std::string title;
    std::string body;
    std::string folder;
    int64_t created = 0;
    int64_t modified = 0;
    bool deleted = false;
    bool purged = false;
    bool pinned = false;
    std::string source;
    SecretMarks secrets;

    // (`new` of the design, renamed: a C++ keyword.) A new note with a random UUID v4 id, created = modified
    // = now; stores nothing.
    static Note create(std::string title, std::string body, std::string folder);
    // The title trimmed, or a title taken from the body when the title is blank.
    static std::string display_title(const Note& note);

    // The JSON object with every field, keys in declared order. Required when read: id, created,
    // modified; the other fields default to empty, false or empty marks.
    std::string serialize(JsonLayout layout) const;
    static Result<Note> deserialize(JsonDecoder& reader);

    bool operator==(const Note&) const = default;
};

// One hand-drawn stroke over a photo. Colour is 0xRRGGBBAA; width and points in photo pixels.
struct Stroke
{
    uint32_t color = 0;
    float width = 0;
    bool highlighter = false;
    std::vector<std::pair<float, float>> points;

    // The JSON object {"color","width","highlighter","points"}, a point being [x, y]. Non-finite
    // numbers have no JSON form: a point with one is left out, a non-finite width is written 0.0,
    // and lists of strokes leave out a stroke whose width is not finite. Reading refuses them.
    std::string serialize(JsonLayout layout) const;
    static Result<Stroke> deserialize(JsonDecoder& reader);

    bool operator==(const Stroke&) const = default;
};

struct ImageInfo
{
    std::string id;
    std::string note_id;
    int64_t created = 0;
    int64_t modified = 0;
    bool deleted = false;
    std::vector<Stroke> strokes;
    std::vector<std::string> words;

    // The JSON object with every field, keys in declared order. Required when read: id, note_id,
    // created, modified; deleted defaults to false, strokes and words to empty lists.
    std::string serialize(JsonLayout layout) const;
    static Result<ImageInfo> deserialize(JsonDecoder& reader);

    bool operator==(const ImageInfo&) const = default;
};

// One remembered point of a note. The field names are the JSON keys the model and the store use.
struct Point
{
    std::string texte;
    std::string echeance; // "%Y-%m-%d", "%Y-%m-%dT%H:%M" or empty
    std::string genre;    // a_faire, rendez_vous, a_retenir, suivi

    // The JSON object {"texte","echeance","genre"}; only texte is required when read.
    std::string serialize(JsonLayout layout) const;
    static Result<Point> deserialize(JsonDecoder& reader);

    bool operator==(const Point&) const = default;
};

// A hashtag (lower-case, without "#") and the number of live notes that use it.
struct TagCount
{
    std::string tag;
    std::size_t count = 0;

    bool operator==(const TagCount&) const = default;
};

} // namespace tesmora::records
