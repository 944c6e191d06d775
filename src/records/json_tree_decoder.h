#pragma once
// The record readers over JSON already in memory: a value the caller parsed (nlohmann ordered_json)
// and the buffered members of a sync payload. They know every array's length, so lists reserve
// room in advance (bounded, see json_struct.h), and their messages carry no position.

#include "records/json_decoder.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>

namespace tesmora::records {

// Reads from a parsed value. An array longer than its record fails with "invalid length {},
// expected fewer elements in array". The value must outlive the decoder.
std::unique_ptr<JsonDecoder> make_value_decoder(const nlohmann::ordered_json& value);

// Reads from a buffered value. An array longer than its record fails with "invalid length {},
// expected {} elements in sequence". The value must outlive the decoder.
std::unique_ptr<JsonDecoder> make_buffered_decoder(const BufferedValue& value);

// One record read from a parsed value.
template <typename T> Result<T> from_json_value(const nlohmann::ordered_json& value)
{
    return T::deserialize(*make_value_decoder(value));
}

} // namespace tesmora::records
