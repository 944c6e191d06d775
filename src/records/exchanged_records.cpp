// Reading the records exchanged with peers and the export document.

#include "records/exchanged_records.h"

#include "records/buffered_value.h"
#include "records/json_messages.h"
#include "records/json_struct.h"
#include "records/json_tree_decoder.h"

#include <fmt/format.h>

#include <limits>

namespace tesmora::records {

namespace msg = json_messages;

namespace {

// Stores a value that was read, or passes its error on and leaves `field` untouched, so that each
// branch of a field callback is one line. The cast narrows without a check, so the read itself has
// to bound the number first. For an optional field the cast makes it hold the value.
template <typename T, typename U> Result<void> assign(T& field, Result<U> value)
{
    if (!value) return std::unexpected(std::move(value.error()));
    field = static_cast<T>(std::move(*value));
    return {};
}

} // namespace

Result<Record> Record::deserialize(JsonDecoder& reader)
{
    // decode_struct hands the callback a position in this table, so the branches below must keep
    // the table's order. It is also the element order of the array form: [7,"x"] reads as rev 7
    // and blob "x".
    static constexpr FieldRule fields[] = {{"rev", true}, {"blob", true}};
    Record record;
    auto ok = decode_struct(reader, {"struct Record", "struct Record with 2 elements"}, fields,
                            [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                if (i == 0) return assign(record.rev, r.read_i64());
                                return assign(record.blob, r.read_string());
                            });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return record;
}

Result<Beacon> Beacon::deserialize(JsonDecoder& reader)
{
    // `ch` can be left out of an array only because it comes last: with four elements the callback
    // never runs for it and beacon.ch stays false. A required field added after it would make the
    // fifth element necessary.
    static constexpr FieldRule fields[] = {{"c", true}, {"b", true}, {"d", true}, {"p", true}, {"ch", false}};
    Beacon beacon;
    auto ok = decode_struct(
        reader, {"struct Beacon", "struct Beacon with 5 elements"}, fields,
        [&](std::size_t i, JsonDecoder& r) -> Result<void> {
            switch (i) {
            case 0:
                return assign(beacon.c, r.read_string());
            case 1:
                return assign(beacon.b, r.read_string());
            case 2:
                return assign(beacon.d, r.read_string());
            case 3:
                // The limit makes the narrowing in assign lossless: 65536 is refused here, where
                // the cast alone would turn it into port 0.
                return assign(beacon.p, r.read_unsigned(std::numeric_limits<uint16_t>::max(), "u16"));
            default:
                return assign(beacon.ch, r.read_bool());
            }
        });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return beacon;
}

// Notes and images go to the visitor while the reading is still under way. In object form they may
// come before the version, and a fault further on does not take back what was already handed over.
// A caller that needs all or nothing must therefore keep the records aside until this returns
// without an error.
Result<uint32_t> Export::visit(JsonDecoder& reader, const Visitor& visitor)
{
    static constexpr FieldRule fields[] = {{"tesmora_export", true}, {"notes", true}, {"images", true}};
    uint32_t version = 0;
    auto ok = decode_struct(
        reader, {"struct Export", "struct Export with 3 elements"}, fields,
        [&](std::size_t i, JsonDecoder& r) -> Result<void> {
            switch (i) {
            case 0:
                return assign(version, r.read_unsigned(std::numeric_limits<uint32_t>::max(), "u32"));
            case 1:
                return visit_list<Note>(r, Note::deserialize, visitor.note);
            default:
                return visit_list<ImageInfo>(r, ImageInfo::deserialize, visitor.image);
            }
        });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return version;
}

// Runs visit with callbacks that collect into `document`, so both ways of reading share one set of
// rules. The callbacks hold a reference to this local, which is fine because visit uses them only
// during the call. On an error the partly filled document is dropped.
Result<Export> Export::deserialize(JsonDecoder& reader)
{
    Export document;
    // A member given twice is refused by the reading rules before its second list is read.
    const Visitor keep{.note = [&](Note note) -> Result<void> {
                           document.notes.push_back(std::move(note));
                           return {};
                       },
                       .image = [&](ImageInfo image) -> Result<void> {
                           document.images.push_back(std::move(image));
                           return {};
                       }};
    auto version = visit(reader, keep);
    if (!version) return std::unexpected(std::move(version.error()));
    document.tesmora_export = *version;
    return document;
}

namespace {

enum class PayloadKind { note, image };

constexpr std::string_view payload_tag_key = "kind";

// The reader must stand at the value of the tag, which is consumed here. An unknown kind ends the
// reading at once, without looking at the members that follow it.
Result<PayloadKind> read_payload_tag(JsonDecoder& reader)
{
    auto tag = reader.read_string("variant identifier");
    if (!tag) return std::unexpected(std::move(tag.error()));
    if (*tag == "note") return PayloadKind::note;
    if (*tag == "image") return PayloadKind::image;
    return fail(reader.error(fmt::format("unknown variant `{}`, expected `note` or `image`", *tag)));
}

// The common result of the object and the array form: the kind, and the other values still
// undecoded. The tag itself is taken out, so the table of each kind lists just its own fields. The
// default of `kind` never gets out, as both functions fail when there is no tag.
struct TaggedContent
{
    PayloadKind kind = PayloadKind::note;
    BufferedValue content; // the other members (an object) or the following elements (an array)
};

// Object form: the tag may stand anywhere; every other member is held until the kind is known.
Result<TaggedContent> payload_tag_from_map(JsonDecoder& reader)
{
    TaggedContent tagged;
    // Set before the first key, so that {"kind":"note"} with nothing else is held as an empty
    // object and then fails for its missing `note`, rather than being held as a null.
    tagged.content.kind = BufferedValue::Kind::object;
    bool have_tag = false;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        if (**key == payload_tag_key) {
            // A repeated tag has to be caught here, because the tag is not put into `content` and
            // decode_struct would not see it again.
            if (have_tag) return fail(reader.error(msg::duplicate_field(payload_tag_key)));
            auto kind = read_payload_tag(reader);
            if (!kind) return std::unexpected(std::move(kind.error()));
            tagged.kind = *kind;
            have_tag = true;
            continue;
        }
        auto value = reader.buffer_value();
        if (!value) return std::unexpected(std::move(value.error()));
        // Unknown and repeated keys are kept as they come. decode_struct sorts them out later by
        // the table of the kind: a `png` beside the kind "note" is skipped, a second `note` is
        // refused.
        tagged.content.members.push_back(BufferedMember{std::move(**key), std::move(*value)});
    }
    if (!have_tag) return fail(reader.error(msg::missing_field(payload_tag_key)));
    return tagged;
}

// Array form: the tag first, then the fields of the kind.
Result<TaggedContent> payload_tag_from_seq(JsonDecoder& reader)
{
    TaggedContent tagged;
    // Holds the elements after the tag, so positions start again at 0: in ["note",{…},[…]] the
    // object is element 0, which matches `note` in the table. ["note"] alone leaves an empty array
    // and fails with the length 0.
    tagged.content.kind = BufferedValue::Kind::array;
    auto first = reader.next_element();
    if (!first) return std::unexpected(std::move(first.error()));
    if (!*first) return fail(reader.error(msg::missing_field(payload_tag_key)));
    auto kind = read_payload_tag(reader);
    if (!kind) return std::unexpected(std::move(kind.error()));
    tagged.kind = *kind;
    while (true) {
        auto more = reader.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto value = reader.buffer_value();
        if (!value) return std::unexpected(std::move(value.error()));
        tagged.content.items.push_back(std::move(*value));
    }
    if (auto end = reader.end_seq(); !end) return std::unexpected(std::move(end.error()));
    return tagged;
}

// Only `base` as a whole may be absent. Once it is given, all four of its fields are required, so
// a partial text is refused rather than filled up with empty strings.
Result<SharedText> read_shared_text(JsonDecoder& reader)
{
    static constexpr FieldRule fields[] = {
        {"title", true}, {"body", true}, {"folder", true}, {"modified", true}};
    SharedText text;
    auto ok = decode_struct(reader, {"struct SharedText", "struct SharedText with 4 elements"}, fields,
                            [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                if (i == 0) return assign(text.title, r.read_string());
                                if (i == 1) return assign(text.body, r.read_string());
                                if (i == 2) return assign(text.folder, r.read_string());
                                return assign(text.modified, r.read_i64());
                            });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return text;
}

Result<Payload> payload_note_from_content(const BufferedValue& content)
{
    // The optional fields stay without a value when absent, which differs from an empty list:
    // "lineage":[] gives a vector with no elements. A null does not count as absent: "base":null
    // fails, since begin_struct accepts just an object or an array. In array form `base` can be
    // given only after a `lineage`.
    static constexpr FieldRule fields[] = {{"note", true}, {"lineage", false}, {"base", false}};
    Payload::Note note;
    // The second pass reads from memory instead of the caller's reader, so its errors carry no
    // line and column of the text.
    auto reader = make_buffered_decoder(content);
    auto ok = decode_struct(*reader,
                            {"struct variant Payload::Note", "struct variant Payload::Note with 3 elements"},
                            fields, [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                if (i == 0) return assign(note.note, Note::deserialize(r));
                                if (i == 1) return assign(note.lineage, decode_string_list(r));
                                return assign(note.base, read_shared_text(r));
                            });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return Payload{std::move(note)};
}

Result<Payload> payload_image_from_content(const BufferedValue& content)
{
    // Without `png` the string stays empty, the same result as "png":"". A given string is stored
    // as read; whether it is Base64 is not checked here.
    static constexpr FieldRule fields[] = {{"info", true}, {"png", false}};
    Payload::Image image;
    auto reader = make_buffered_decoder(content);
    auto ok = decode_struct(
        *reader, {"struct variant Payload::Image", "struct variant Payload::Image with 2 elements"}, fields,
        [&](std::size_t i, JsonDecoder& r) -> Result<void> {
            if (i == 0) return assign(image.info, ImageInfo::deserialize(r));
            return assign(image.png, r.read_string());
        });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return Payload{std::move(image)};
}

} // namespace

// Works in two passes, because the table of fields depends on a tag that may come last. The first
// pass consumes the whole value and finds the kind; the second decodes the held values with the
// table of that kind. A malformed value anywhere in the input is therefore reported before a
// well-formed field of the wrong type.
Result<Payload> Payload::deserialize(JsonDecoder& reader)
{
    auto form = reader.begin_struct("internally tagged enum Payload");
    if (!form) return std::unexpected(std::move(form.error()));
    auto tagged = *form == JsonForm::object ? payload_tag_from_map(reader) : payload_tag_from_seq(reader);
    if (!tagged) return std::unexpected(std::move(tagged.error()));
    if (tagged->kind == PayloadKind::note) return payload_note_from_content(tagged->content);
    return payload_image_from_content(tagged->content);
}

} // namespace tesmora::records
