// Reading the notes data records from any JSON reader, by their field tables.

#include "records/json_struct.h"
#include "records/records.h"

#include <limits>

namespace tesmora::records {

namespace {

// Stores a read value into a field, or passes the read's error on.
template <typename T, typename U> Result<void> assign(T& field, Result<U> value)
{
    // On failure the field keeps the value it had, and the error moves on unchanged to the caller.
    if (!value) return std::unexpected(std::move(value.error()));
    // The cast lets the value read and the field differ in type, and the move spares a copy of
    // long texts and lists.
    field = static_cast<T>(std::move(*value));
    return {};
}

Result<uint32_t> read_u32(JsonDecoder& reader)
{
    // The limit makes the narrowing below lossless: 4294967295 is the largest value that fits, and
    // "u32" is the type name handed to the reader along with it.
    auto value = reader.read_unsigned(std::numeric_limits<uint32_t>::max(), "u32");
    if (!value) return std::unexpected(std::move(value.error()));
    return static_cast<uint32_t>(*value);
}

} // namespace

// Shows the pattern the other records follow: a table of keys, a record holding its defaults, and
// a callback that receives a key's position in the table and reads its value into the matching
// member.
Result<SecretMarks> SecretMarks::deserialize(JsonDecoder& reader)
{
    // The flag tells whether the key must be present. Both are optional here, so an empty object
    // gives two empty lists.
    static constexpr FieldRule fields[] = {{"yes", false}, {"no", false}};
    SecretMarks marks;
    auto ok = decode_struct(reader, {"struct SecretMarks", "struct SecretMarks with 2 elements"}, fields,
                            [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                return assign(i == 0 ? marks.yes : marks.no, decode_string_list(r));
                            });
    // The partly filled record is dropped on error, so a caller gets either a complete record or
    // the error, never a mix.
    if (!ok) return std::unexpected(std::move(ok.error()));
    return marks;
}

Result<Note> Note::deserialize(JsonDecoder& reader)
{
    // The position in this table is the case number in the switch below: "id" is 0 and "secrets"
    // is 10. Inserting or moving a key means renumbering the cases, and the compiler won't notice
    // a mismatch between two fields of the same type.
    static constexpr FieldRule fields[] = {
        {"id", true},      {"title", false},   {"body", false},    {"folder", false},
        {"created", true}, {"modified", true}, {"deleted", false}, {"purged", false},
        {"pinned", false}, {"source", false},  {"secrets", false},
    };
    // An optional key that is absent never reaches the callback, so the member initializers of
    // Note supply its value: empty text, false or empty marks.
    Note note;
    // The element count in the second text is written by hand and has to follow the length of the
    // table, 11 here, or the error message misleads.
    auto ok = decode_struct(reader, {"struct Note", "struct Note with 11 elements"}, fields,
                            [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                switch (i) {
                                case 0:
                                    return assign(note.id, r.read_string());
                                case 1:
                                    return assign(note.title, r.read_string());
                                case 2:
                                    return assign(note.body, r.read_string());
                                case 3:
                                    return assign(note.folder, r.read_string());
                                case 4:
                                    return assign(note.created, r.read_i64());
                                case 5:
                                    return assign(note.modified, r.read_i64());
                                case 6:
                                    return assign(note.deleted, r.read_bool());
                                case 7:
                                    return assign(note.purged, r.read_bool());
                                case 8:
                                    return assign(note.pinned, r.read_bool());
                                case 9:
                                    return assign(note.source, r.read_string());
                                default:
                                    // The nested object is read from the same decoder through its
                                    // own field table, and an error inside it fails the whole
                                    // note. As the default case it takes position 10, so a key
                                    // added after "secrets" needs a case of its own.
                                    return assign(note.secrets, SecretMarks::deserialize(r));
                                }
                            });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return note;
}

Result<Stroke> Stroke::deserialize(JsonDecoder& reader)
{
    // Only "highlighter" may be missing, which leaves an ordinary stroke. A stroke without colour,
    // width or points is refused rather than given zeros.
    static constexpr FieldRule fields[] = {
        {"color", true}, {"width", true}, {"highlighter", false}, {"points", true}};
    Stroke stroke;
    auto ok = decode_struct(reader, {"struct Stroke", "struct Stroke with 4 elements"}, fields,
                            [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                switch (i) {
                                case 0:
                                    // Goes through read_u32 because the colour uses all 32 bits:
                                    // opaque white, 0xFFFFFFFF, doesn't fit a signed 32-bit
                                    // number.
                                    return assign(stroke.color, read_u32(r));
                                case 1:
                                    return assign(stroke.width, r.read_f32());
                                case 2:
                                    return assign(stroke.highlighter, r.read_bool());
                                default:
                                    // A point isn't a record with named keys, so the list takes
                                    // decode_point as its element reader in place of a deserialize
                                    // method.
                                    return assign(stroke.points,
                                                  decode_list<std::pair<float, float>>(r, decode_point));
                                }
                            });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return stroke;
}

Result<ImageInfo> ImageInfo::deserialize(JsonDecoder& reader)
{
    // Positions here differ from those of Note: "created" is 2, not 4, so cases can't be copied
    // from one switch to the other.
    static constexpr FieldRule fields[] = {
        {"id", true},       {"note_id", true},  {"created", true}, {"modified", true},
        {"deleted", false}, {"strokes", false}, {"words", false},
    };
    ImageInfo info;
    auto ok = decode_struct(reader, {"struct ImageInfo", "struct ImageInfo with 7 elements"}, fields,
                            [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                                switch (i) {
                                case 0:
                                    return assign(info.id, r.read_string());
                                case 1:
                                    return assign(info.note_id, r.read_string());
                                case 2:
                                    return assign(info.created, r.read_i64());
                                case 3:
                                    return assign(info.modified, r.read_i64());
                                case 4:
                                    return assign(info.deleted, r.read_bool());
                                case 5:
                                    // Each element is read with the stroke's own table, so the
                                    // keys a stroke requires are required here too, although the
                                    // list itself may be absent.
                                    return assign(info.strokes, decode_list<Stroke>(r, Stroke::deserialize));
                                default:
                                    return assign(info.words, decode_string_list(r));
                                }
                            });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return info;
}

Result<Point> Point::deserialize(JsonDecoder& reader)
{
    // A point with just "texte" is valid; the other two then stay empty strings.
    static constexpr FieldRule fields[] = {{"texte", true}, {"echeance", false}, {"genre", false}};
    Point point;
    auto ok =
        decode_struct(reader, {"struct Point", "struct Point with 3 elements"}, fields,
                      [&](std::size_t i, JsonDecoder& r) -> Result<void> {
                          // All three members are strings, so choosing the target by position
                          // replaces a switch: 0 is texte, 1 is echeance, and the rest is genre. A
                          // member of another type would need its own read call. The texts are
                          // stored as read, without checking the date form or the list of genres.
                          std::string& field = i == 0 ? point.texte : i == 1 ? point.echeance : point.genre;
                          return assign(field, r.read_string());
                      });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return point;
}

} // namespace tesmora::records
