#include "ui/photos/picture_loads.h"

#include "ui/photos/background_decode.h"

#include <QPointer>

#include <utility>

namespace tesmora::ui::photos {

std::shared_ptr<const QImage> PictureLoads::placeholder()
{
    // One image is shared by the whole process, so is_placeholder can compare pointers instead of
    // pixels.
    static const std::shared_ptr<const QImage> empty = [] {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        return std::make_shared<const QImage>(std::move(pixel));
    }();
    return empty;
}

bool PictureLoads::is_placeholder(const std::shared_ptr<const QImage>& picture)
{
    return picture && picture == placeholder();
}

std::shared_ptr<const QImage> PictureLoads::picture(ImageCache& cache, QObject* context,
                                                    const std::string& id, int64_t modified,
                                                    const QString& path, QSize shown,
                                                    std::function<void()> arrived)
{
    if (auto held = cache.find(id, modified, shown)) return held;
    // Failures are kept without the size: one failed decode holds back every size of that record,
    // while a new modified time is tried at once.
    const auto record = std::pair(id, modified);
    if (auto failed = failed_.find(record); failed != failed_.end()) {
        // After a failure at 10 s, a request at 12 s gets null; one at 15 s drops the entry and
        // decodes again.
        if (std::chrono::steady_clock::now() - failed->second < RETRY_AFTER) return nullptr;
        failed_.erase(failed);
    }
    Key key{id, modified, shown.width(), shown.height()};
    if (!running_.contains(key)) {
        running_.insert(key);
        // The loads live as long as the context that owns them.
        decode_in_background(
            context, path, shown,
            [this, &cache, key, shown, arrived = std::move(arrived)](QImage decoded, const QString&) {
                // Erased before `arrived` runs, so that a request made from there is not taken for
                // one still under way.
                running_.erase(key);
                const auto& [image_id, image_modified, w, h] = key;
                if (decoded.isNull()) {
                    // The views drop the placeholder they drew.
                    failed_[{image_id, image_modified}] = std::chrono::steady_clock::now();
                } else {
                    failed_.erase({image_id, image_modified});
                    // The views that asked find it in the cache when `arrived` has them drawn again.
                    (void)cache.put(image_id, image_modified, shown, std::move(decoded));
                }
                if (arrived) arrived();
            });
    }
    if (auto standing_in = cache.largest(id, modified)) return standing_in;
    return placeholder();
}

} // namespace tesmora::ui::photos
