#pragma once
// The pictures the window's thumbnails and photo blocks are waiting for: each is decoded once on
// the thread pool (a 12-megapixel picture takes about a second), into the image cache; meanwhile
// the largest picture the cache holds for the photo stands in, or a transparent placeholder, so a
// first frame over many photos never waits for a decoder.

#include "ui/photos/image_cache.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace tesmora::ui::photos {

class PictureLoads
{
public:
    // A picture that failed to decode is tried again at a frame at least this long after (the file
    // may come back: a sync, a restore).
    static constexpr std::chrono::milliseconds RETRY_AFTER{5000};

    // What `shown` is drawn with now: the cache's picture at that size, else the largest the cache
    // holds for the record, else the placeholder (transparent, one pixel). The decode of the file at
    // `path` starts when none runs for that record and size, and `arrived` runs on the UI thread
    // once it stored its picture or failed (never once `context` is gone). Null when the file's last decode
    // failed, as a picture that cannot be read shows nothing.
    std::shared_ptr<const QImage> picture(ImageCache& cache, QObject* context, const std::string& id,
                                          int64_t modified, const QString& path, QSize shown,
                                          std::function<void()> arrived);

    // The placeholder a view draws while its picture is on its way.
    static std::shared_ptr<const QImage> placeholder();
    static bool is_placeholder(const std::shared_ptr<const QImage>& picture);

    // Decodes under way.
    std::size_t running() const { return running_.size(); }

private:
    using Key = std::tuple<std::string, int64_t, int, int>;
    std::set<Key> running_;
    std::map<std::pair<std::string, int64_t>, std::chrono::steady_clock::time_point> failed_;
};

} // namespace tesmora::ui::photos
