#pragma once
// The window's pictures: the decoded ones at the sizes they are drawn at, those being decoded, the
// known sizes of the stored ones, and the pastes being stored.

#include "records/records.h"
#include "ui/photos/image_cache.h"
#include "ui/photos/picture_loads.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

namespace tesmora::ui::app {

// Decoded pictures at the sizes they are drawn at, under a bound of bytes (ui/photos/image_cache.h).
using ImageCache = photos::ImageCache;

struct Pictures
{
    ImageCache image_cache;
    // The pictures being decoded for thumbnails and blocks (Tesmora::cached_image).
    photos::PictureLoads picture_loads;
    // The width and height of stored pictures, by image id, as read once.
    std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> image_sizes;
    // The pastes being stored, by image id: the record as it will be written.
    std::unordered_map<std::string, store::ImageInfo> pastes_in_flight;
};

} // namespace tesmora::ui::app
