#pragma once
// The reader that every record decoder pulls its fields from. One interface over the three places
// a record can be read from: JSON text (database columns, datagrams, the export document), a JSON
// value already parsed by the caller, and the fields of a sync payload buffered before its kind was
// known. The same record decoder thus accepts and refuses the same input everywhere; only the
// messages differ where the reader adds its position (text) or knows a length (trees).
//
// The reader always stands at one value. Each read, skip or begin consumes that value; inside an
// object, next_key moves to the value of the next member, inside an array next_element moves to the
// next element. Messages follow one fixed wording ("invalid type: integer `1`, expected a string").

#include "error/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::records {

struct BufferedValue;

enum class JsonForm { object, array };

class JsonDecoder
{
public:
    virtual ~JsonDecoder() = default;

    // A JSON string; anything else fails with "invalid type: {found}, expected {expecting}".
    virtual Result<std::string> read_string(std::string_view expecting = "a string") = 0;
    // true or false; numbers are no booleans.
    virtual Result<bool> read_bool() = 0;
    // An integer without fraction or exponent in the signed 64-bit range.
    virtual Result<int64_t> read_i64() = 0;
    // An integer without fraction or exponent from 0 to `max`; `name` is the type in messages
    // ("u32", "u16").
    virtual Result<uint64_t> read_unsigned(uint64_t max, std::string_view name) = 0;
    // Any number, rounded to the nearest 32-bit float; a result that is not finite is refused.
    virtual Result<float> read_f32() = 0;
    // Passes over the value, whatever well-formed JSON it is.
    virtual Result<void> skip_value() = 0;
    // Reads the value whole into memory, repeated keys kept.
    virtual Result<BufferedValue> buffer_value() = 0;

    // Enters an object or an array standing for a record; anything else fails with
    // "invalid type: {found}, expected {expecting}".
    virtual Result<JsonForm> begin_struct(std::string_view expecting) = 0;
    // Enters an array; gives its number of elements when the reader knows it in advance.
    virtual Result<std::optional<std::size_t>> begin_seq(std::string_view expecting) = 0;
    // Inside an object: the next key (unescaped), or none once the object has ended.
    virtual Result<std::optional<std::string>> next_key() = 0;
    // Inside an array: whether another element follows. Once false, stays false.
    virtual Result<bool> next_element() = 0;
    // Leaves an array after the elements the caller wanted; one more element fails.
    virtual Result<void> end_seq() = 0;

    // An error made at the reader's current place: text readers add " at line {} column {}".
    virtual Error error(std::string message) const = 0;
};

} // namespace tesmora::records
