/*
 * Decodes picture files at a reduced size and keeps the results within a byte budget. The list
 * order_ owns the entries, entries_ finds one by id and size, and keys_by_id_ groups a photo's
 * sizes; put and erase change all three together with bytes_, and these must stay in step. get
 * looks in the cache, then decodes and hands the result to put, which trims. The two free
 * functions touch no cache state, so a decode can run on another thread.
 */
#include "ui/photos/image_cache.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace tesmora::ui::photos {

std::size_t ImageCache::KeyHash::operator()(const Key& key) const
{
    std::size_t h = std::hash<std::string>{}(key.id);
    h ^= std::hash<int64_t>{}((int64_t(key.width) << 32) ^ key.height) + 0x9e3779b97f4a7c15ULL + (h << 6) +
         (h >> 2);
    return h;
}

namespace {

// The size that covers `shown` with the proportions of `full`, when that is smaller than `full`.
std::optional<QSize> cover_size(QSize full, QSize shown)
{
    if (!full.isValid() || full.width() <= 0 || full.height() <= 0 || shown.isEmpty()) return std::nullopt;
    // The larger ratio makes both sides cover: 4000x2000 for 500x500 gives 0.125 and 0.25, so the
    // result is 1000x500.
    const double scale =
        std::max(double(shown.width()) / full.width(), double(shown.height()) / full.height());
    if (scale >= 1.0) return std::nullopt;
    return QSize(std::max(1, int(std::ceil(full.width() * scale))),
                 std::max(1, int(std::ceil(full.height() * scale))));
}

} // namespace

QImage decode_picture_file(const QString& path, QSize shown, QString* error)
{
    QImageReader reader(path);
    // Qt keeps this limit for the whole process, not for this reader alone.
    reader.setAllocationLimit(ImageCache::DECODE_LIMIT_MB);
    reader.setAutoTransform(true);
    if (auto scaled = cover_size(reader.size(), shown)) reader.setScaledSize(*scaled);
    QImage picture;
    if (!reader.read(&picture)) {
        if (error) *error = reader.errorString();
        return {};
    }
    return picture;
}

QImage scaled_to_cover(const QImage& picture, QSize shown)
{
    auto scaled = cover_size(picture.size(), shown);
    if (!scaled) return picture;
    return picture.scaled(*scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

ImageCache::ImageCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

void ImageCache::set_budget(std::size_t budget_bytes)
{
    budget_ = budget_bytes;
    trim();
}

ImageCache::Key ImageCache::key_of(const std::string& id, QSize shown)
{
    // Any empty size becomes 0x0, so every request for the whole picture of a photo shares one
    // entry.
    return Key{id, shown.isEmpty() ? 0 : shown.width(), shown.isEmpty() ? 0 : shown.height()};
}

std::shared_ptr<const QImage> ImageCache::get(const std::string& id, int64_t modified, const QString& path,
                                              QSize shown)
{
    if (auto held = find(id, modified, shown)) return held;
    // Counted before decoding, so failed reads count too.
    ++file_reads_;
    QImage decoded = decode_picture_file(path, shown);
    if (decoded.isNull()) return nullptr;
    return put(id, modified, shown, std::move(decoded));
}

std::shared_ptr<const QImage> ImageCache::find(const std::string& id, int64_t modified, QSize shown)
{
    auto found = entries_.find(key_of(id, shown));
    if (found == entries_.end() || found->second->modified != modified) return nullptr;
    // splice moves the list node without copying it, so the iterator held in entries_ stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->picture;
}

std::shared_ptr<const QImage> ImageCache::largest(const std::string& id, int64_t modified) const
{
    std::shared_ptr<const QImage> best;
    for (auto [at, end] = keys_by_id_.equal_range(id); at != end; ++at) {
        const Entry& entry = *entries_.at(at->second);
        if (entry.modified != modified) continue;
        if (!best ||
            entry.picture->width() * qint64(entry.picture->height()) > best->width() * qint64(best->height()))
            best = entry.picture;
    }
    return best;
}

std::vector<QSize> ImageCache::sizes(const std::string& id) const
{
    std::vector<QSize> out;
    for (auto [at, end] = keys_by_id_.equal_range(id); at != end; ++at)
        out.emplace_back(at->second.width, at->second.height);
    return out;
}

std::shared_ptr<const QImage> ImageCache::put(const std::string& id, int64_t modified, QSize shown,
                                              QImage picture)
{
    if (picture.isNull()) return nullptr;
    const Key key = key_of(id, shown);
    // Every size of an older (or newer) record of this photo goes; sizes of the same record stay.
    bool other_record = false;
    for (auto [at, end] = keys_by_id_.equal_range(id); at != end; ++at) {
        if (entries_.at(at->second)->modified != modified) other_record = true;
    }
    // Done after the loop, because dropping entries invalidates the range being walked.
    if (other_record) drop_id(id);
    // Left in place, an entry with the same key would make the emplace into entries_ below do
    // nothing, and its bytes would still count.
    if (auto found = entries_.find(key); found != entries_.end()) erase(found->second);

    auto shared = std::make_shared<const QImage>(std::move(picture));
    const auto bytes = static_cast<std::size_t>(shared->sizeInBytes());
    // At the front, the new entry is the one trim spares.
    order_.push_front(Entry{key, modified, shared, bytes});
    entries_.emplace(key, order_.begin());
    keys_by_id_.emplace(id, key);
    bytes_ += bytes;
    trim();
    return shared;
}

void ImageCache::drop_id(const std::string& id)
{
    // The keys are copied first, because erase removes them from keys_by_id_ and would break a
    // walk over it.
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
    // Last, since the steps above still read the key and the byte count through `at`.
    order_.erase(at);
}

// With a budget of 100, adding 70 to a held 60 drops the 60. Erasing releases only the cache's
// share, so a caller's pointer stays usable.
void ImageCache::trim()
{
    // The most recent picture stays even when it alone exceeds the budget: it is being drawn.
    while (bytes_ > budget_ && order_.size() > 1)
        erase(std::prev(order_.end()));
}

} // namespace tesmora::ui::photos
