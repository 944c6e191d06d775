#pragma once
// The reading rules every record shares, written once: the object form (keys in any order, unknown
// keys skipped, a repeated field refused, missing required fields named in declared order) and the
// array form (elements stand for the fields in declared order), and lists of elements.

#include "records/json_decoder.h"

#include <algorithm>
#include <functional>
#include <span>
#include <vector>

namespace tesmora::records {

struct FieldRule
{
    std::string_view name;
    bool required = false;
};

// The record's texts in messages: "struct Note" and "struct Note with 11 elements".
struct RecordTexts
{
    std::string_view expecting;
    std::string_view array_form;
};

// Reads a record whose fields are `fields`, in declared order. `read_field(i, reader)` reads field
// i from the value the reader stands at into the record; fields never read keep the record's
// defaults.
Result<void> decode_struct(JsonDecoder& reader, RecordTexts texts, std::span<const FieldRule> fields,
                           const std::function<Result<void>(std::size_t, JsonDecoder&)>& read_field);

// A list never reserves room for more elements than fit in this many bytes before they arrive, so
// that an announced length cannot make it allocate beyond what the input really holds.
inline constexpr std::size_t max_list_reservation_bytes = 1 << 20;

// Reads a list element by element, handing each to `take` as soon as it is read; `announced` is
// told the number of elements when the reader knows it in advance.
template <typename T, typename ReadElement, typename Take, typename Announced = void (*)(std::size_t)>
Result<void> visit_list(
    JsonDecoder& reader, ReadElement read_element, const Take& take, Announced announced = [](std::size_t) {})
{
    auto length = reader.begin_seq("a sequence");
    if (!length) return std::unexpected(std::move(length.error()));
    if (*length) announced(**length);
    while (true) {
        auto more = reader.next_element();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
        auto element = read_element(reader);
        if (!element) return std::unexpected(std::move(element.error()));
        if (auto taken = take(std::move(*element)); !taken) return taken;
    }
    return reader.end_seq();
}

template <typename T, typename ReadElement>
Result<std::vector<T>> decode_list(JsonDecoder& reader, ReadElement read_element)
{
    std::vector<T> list;
    auto read = visit_list<T>(
        reader, read_element,
        [&list](T element) -> Result<void> {
            list.push_back(std::move(element));
            return {};
        },
        [&list](std::size_t length) {
            list.reserve(std::min(length, max_list_reservation_bytes / sizeof(T)));
        });
    if (!read) return std::unexpected(std::move(read.error()));
    return list;
}

Result<std::vector<std::string>> decode_string_list(JsonDecoder& reader);

// A point of a stroke: an array of exactly two numbers, x first.
Result<std::pair<float, float>> decode_point(JsonDecoder& reader);

} // namespace tesmora::records
