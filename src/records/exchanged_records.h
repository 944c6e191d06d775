#pragma once
// The records exchanged with peers and written to the export document. Their JSON forms follow the
// same reading rules as the notes data records (records.h): object or array form, unknown keys
// skipped, repeated keys refused, required fields named when missing.

#include "error/result.h"
#include "records/records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tesmora::records {

class JsonDecoder;

// One sync record: the store revision of the change and the encrypted blob of one Payload (Base64).
struct Record
{
    int64_t rev = 0;
    std::string blob;

    // {"rev":…,"blob":"…"}; both required when read.
    std::string serialize(JsonLayout layout) const;
    static Result<Record> deserialize(JsonDecoder& reader);

    bool operator==(const Record&) const = default;
};

// The UDP discovery datagram of the sync service.
struct Beacon
{
    std::string c;   // kind tag of the datagram
    std::string b;   // beacon id derived from the sync code
    std::string d;   // sender's device id
    uint16_t p = 0;  // sender's HTTP port, 0 without a server
    bool ch = false; // sent right after a local change

    // {"c","b","d","p","ch"} in that order. c, b, d and p are required when read; ch defaults to
    // false.
    std::string serialize(JsonLayout layout) const;
    static Result<Beacon> deserialize(JsonDecoder& reader);

    bool operator==(const Beacon&) const = default;
};

// The document inside the export archive.
struct Export
{
    uint32_t tesmora_export = 0; // format version
    std::vector<Note> notes;
    std::vector<ImageInfo> images;

    // {"tesmora_export","notes","images"}, all three required when read; the version is not checked.
    std::string serialize(JsonLayout layout) const;
    static Result<Export> deserialize(JsonDecoder& reader);

    // What reading a document hands on as it goes, each note and each image as soon as it is read,
    // so that a reader need not hold them all. An error of either ends the reading with it.
    struct Visitor
    {
        std::function<Result<void>(Note)> note;
        std::function<Result<void>(ImageInfo)> image;
    };
    // Reads a document as deserialize does, by the same rules, handing its records to `visitor`;
    // gives the format version.
    static Result<uint32_t> visit(JsonDecoder& reader, const Visitor& visitor);

    bool operator==(const Export&) const = default;
};

// A note version that the sender exchanged with its peers: its text and its `modified`.
struct SharedText
{
    std::string title;
    std::string body;
    std::string folder;
    int64_t modified = 0;

    bool operator==(const SharedText&) const = default;
};

// The plain text of one sync record: a note, or an image record with its picture, tagged by `kind`.
struct Payload
{
    struct Note
    {
        records::Note note;
        // The versions this one grew from, as the sender knows them: short digests of their texts,
        // newest first. Absent from the records of senders that do not keep them.
        std::optional<std::vector<std::string>> lineage;
        // The text of the newest of them, when it is not the note's own.
        std::optional<SharedText> base;

        bool operator==(const Note&) const = default;
    };
    struct Image
    {
        ImageInfo info;
        std::string png; // the picture file in Base64; empty for a record without picture bytes

        bool operator==(const Image&) const = default;
    };

    std::variant<Note, Image> content;

    // {"kind":"note","note":{…}} (then "lineage" and "base" when known) or
    // {"kind":"image","info":{…},"png":"…"}.
    std::string serialize(JsonLayout layout) const;
    // The tag may stand anywhere among the members; an array form puts it first.
    static Result<Payload> deserialize(JsonDecoder& reader);

    bool operator==(const Payload&) const = default;
};

} // namespace tesmora::records
