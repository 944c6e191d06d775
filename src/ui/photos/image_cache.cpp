#include "ui/photos/image_cache.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <vector>

namespace tesmora::ui::photos {

std::size_t ImageCache::KeyHash::operator()(const Key& key) const
{
    std::size_t h = std::hash<std::string>{}(key.id);
    h ^= std::hash<int64_t>{}((int64_t(key.width) << 32) ^ key.height) + 0x9e3779b97f4a7c15ULL + (h << 6) +
         (h >> 2);
    return h;
}

QImage decode_picture_file(const QString& path, QSize shown)
{
    QImageReader reader(path);
    reader.setAllocationLimit(ImageCache::DECODE_LIMIT_MB);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && full.width() > 0 && full.height() > 0 && !shown.isEmpty()) {
        const double scale =
            std::max(double(shown.width()) / full.width(), double(shown.height()) / full.height());
        if (scale < 1.0) {
            const QSize scaled(std::max(1, int(std::ceil(full.width() * scale))),
                               std::max(1, int(std::ceil(full.height() * scale))));
            reader.setScaledSize(scaled);
        }
    }
    QImage picture;
    if (!reader.read(&picture)) return {};
    return picture;
}

ImageCache::ImageCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

void ImageCache::set_budget(std::size_t budget_bytes)
{
    budget_ = budget_bytes;
    trim();
}

std::shared_ptr<const QImage> ImageCache::get(const std::string& id, int64_t modified, const QString& path,
                                              QSize shown)
{
    Key key{id, shown.isEmpty() ? 0 : shown.width(), shown.isEmpty() ? 0 : shown.height()};
    if (auto found = entries_.find(key); found != entries_.end() && found->second->modified == modified) {
        order_.splice(order_.begin(), order_, found->second);
        return found->second->picture;
    }

    ++file_reads_;
    QImage decoded = decode_picture_file(path, shown);
    if (decoded.isNull()) return nullptr;

    // Every size of an older (or newer) record of this photo goes; sizes of the same record stay.
    bool other_record = false;
    for (auto [at, end] = keys_by_id_.equal_range(id); at != end; ++at) {
        if (entries_.at(at->second)->modified != modified) other_record = true;
    }
    if (other_record) drop_id(id);
    if (auto found = entries_.find(key); found != entries_.end()) erase(found->second);

    auto picture = std::make_shared<const QImage>(std::move(decoded));
    const auto bytes = static_cast<std::size_t>(picture->sizeInBytes());
    order_.push_front(Entry{key, modified, picture, bytes});
    entries_.emplace(key, order_.begin());
    keys_by_id_.emplace(id, key);
    bytes_ += bytes;
    trim();
    return picture;
}

void ImageCache::drop_id(const std::string& id)
{
    std::vector<Key> keys;
    for (auto [at, end] = keys_by_id_.equal_range(id); at != end; ++at)
        keys.push_back(at->second);
    for (const Key& key : keys)
        erase(entries_.at(key));
}

void ImageCache::erase(Order::iterator at)
{
    for (auto [it, end] = keys_by_id_.equal_range(at->key.id); it != end; ++it) {
        if (it->second == at->key) {
            keys_by_id_.erase(it);
            break;
        }
    }
    entries_.erase(at->key);
    bytes_ -= at->bytes;
    order_.erase(at);
}

void ImageCache::trim()
{
    // The most recent picture stays even when it alone exceeds the budget: it is being drawn.
    while (bytes_ > budget_ && order_.size() > 1)
        erase(std::prev(order_.end()));
}

} // namespace tesmora::ui::photos
