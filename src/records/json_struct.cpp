/*
 * Decodes records, string lists and points by pulling values from a JsonDecoder. decode_struct
 * handles the shape: it matches elements or keys to the table of fields and calls `read_field`
 * with the index found. That callback must consume exactly the one value the reader stands at, or
 * the next step starts in the wrong place. The first error ends the decoding and is passed on.
 */
#include "records/json_struct.h"

#include "records/json_messages.h"

namespace tesmora::records {

namespace msg = json_messages;

Result<void> decode_struct(JsonDecoder& reader, RecordTexts texts, std::span<const FieldRule> fields,
                           const std::function<Result<void>(std::size_t, JsonDecoder&)>& read_field)
{
    auto form = reader.begin_struct(texts.expecting);
    if (!form) return std::unexpected(std::move(form.error()));

    if (*form == JsonForm::array) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto more = reader.next_element();
            if (!more) return std::unexpected(std::move(more.error()));
            if (!*more) {
                // The position counts fields, not elements: defaulted fields before it are skipped.
                if (fields[i].required) return fail(reader.error(msg::invalid_length(i, texts.array_form)));
                // next_element stays false from here on, so the remaining rounds only check that
                // no later field is required.
                continue;
            }
            if (auto ok = read_field(i, reader); !ok) return ok;
        }
        // Elements beyond the last field are an error, while unknown keys of an object are
        // skipped.
        return reader.end_seq();
    }

    std::vector<bool> seen(fields.size(), false);
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        auto field =
            std::find_if(fields.begin(), fields.end(), [&](const FieldRule& f) { return f.name == **key; });
        if (field == fields.end()) {
            if (auto ok = reader.skip_value(); !ok) return ok;
            continue;
        }
        auto i = static_cast<std::size_t>(field - fields.begin());
        // Checked before the value is read, so `read_field` runs at most once for each field and
        // callbacks that append to a list need no check of their own.
        if (seen[i]) return fail(reader.error(msg::duplicate_field(field->name)));
        seen[i] = true;
        if (auto ok = read_field(i, reader); !ok) return ok;
    }
    // When several fields are missing, the error names the first in table order, whatever the
    // order of the input.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!seen[i] && fields[i].required) return fail(reader.error(msg::missing_field(fields[i].name)));
    return {};
}

Result<std::vector<std::string>> decode_string_list(JsonDecoder& reader)
{
    return decode_list<std::string>(reader, [](JsonDecoder& r) { return r.read_string(); });
}

Result<std::pair<float, float>> decode_point(JsonDecoder& reader)
{
    constexpr std::string_view expecting = "a tuple of size 2";
    auto announced = reader.begin_seq(expecting);
    if (!announced) return std::unexpected(std::move(announced.error()));
    float coordinates[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        auto more = reader.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        // [1.5] ends at i = 1 and is reported with the length 1; a third element is refused by
        // end_seq below.
        if (!*more) return fail(reader.error(msg::invalid_length(i, expecting)));
        auto value = reader.read_f32();
        if (!value) return std::unexpected(std::move(value.error()));
        coordinates[i] = *value;
    }
    if (auto end = reader.end_seq(); !end) return std::unexpected(std::move(end.error()));
    return std::pair{coordinates[0], coordinates[1]};
}

} // namespace tesmora::records
