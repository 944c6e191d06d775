#pragma once
// The records of the notes data. Plain values: each owns its texts and lists and refers to another
// record only by id. Their JSON forms are declared beside them (records_json.h).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tesmora::store {

// The user's answers about the secrets detected in one note: short digests of the values confirmed
// as passwords (`yes`) and of the values declared not secret (`no`).
struct SecretMarks {
    std::vector<std::string> yes;
    std::vector<std::string> no;

    bool operator==(const SecretMarks&) const = default;
};

struct Note {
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

    // (`new` of the design, renamed: a C++ keyword.) A new note with a random UUID v4 id, created = modified = now; stores nothing.
    static Note create(std::string title, std::string body, std::string folder);
    // The title trimmed, or a title taken from the body when the title is blank.
    static std::string display_title(const Note& note);

    bool operator==(const Note&) const = default;
};

// One hand-drawn stroke over a photo. Colour is 0xRRGGBBAA; width and points in photo pixels.
struct Stroke {
    uint32_t color = 0;
    float width = 0;
    bool highlighter = false;
    std::vector<std::pair<float, float>> points;

    bool operator==(const Stroke&) const = default;
};

struct ImageInfo {
    std::string id;
    std::string note_id;
    int64_t created = 0;
    int64_t modified = 0;
    bool deleted = false;
    std::vector<Stroke> strokes;
    std::vector<std::string> words;

    bool operator==(const ImageInfo&) const = default;
};

// One remembered point of a note. The field names are the JSON keys the model and the store use.
struct Point {
    std::string texte;
    std::string echeance; // "%Y-%m-%d", "%Y-%m-%dT%H:%M" or empty
    std::string genre;    // a_faire, rendez_vous, a_retenir, suivi

    bool operator==(const Point&) const = default;
};

// A hashtag (lower-case, without "#") and the number of live notes that use it.
struct TagCount {
    std::string tag;
    std::size_t count = 0;

    bool operator==(const TagCount&) const = default;
};

} // namespace tesmora::store
