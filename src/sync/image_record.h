#pragma once
// Writing an image that arrives from a peer or an export archive: the newer copy wins (ties keep
// the local one), the original picture is stored as received and the displayed copy is redrawn
// from it and the strokes.

#include "error/result.h"

#include <optional>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::records {
struct ImageInfo;
} // namespace tesmora::records

namespace tesmora::sync {

struct ReceivedImage
{
    bool written = false;
    // Set when the record itself is unusable: an id that is not UUID text (it would become a file
    // name), a picture that is not strict Base64 or does not decode. Nothing was written and no
    // retry can help, so sync skips such a record instead of stopping on it.
    std::optional<Error> unusable;
};

// `png` is the Base64 text of the original picture, empty for a record without picture bytes
// (only the record is written then). The error is a store or file failure, worth retrying.
Result<ReceivedImage> receive_image_record(store::Store& store, const records::ImageInfo& info,
                                           std::string_view png);

// The same with an unusable record reported as an error: whether the image was written.
Result<bool> apply_image_record(store::Store& store, const records::ImageInfo& info, std::string_view png);

} // namespace tesmora::sync
