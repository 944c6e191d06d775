#pragma once
// Decoded photos kept in memory so that a frame draws the pictures it already showed without
// touching their files. Pictures are decoded at the size they are drawn at (a grid cell, a card
// thumbnail) and the cache holds a bounded number of pixel bytes, dropping the least recently used
// picture first: a store of thousands of large photos costs the pictures on screen, not the store.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tesmora::ui::photos {

class ImageCache
{
public:
    static constexpr std::size_t DEFAULT_BUDGET_BYTES = std::size_t(128) << 20;
    // The largest decode we allow, in megabytes of pixels: above Qt's default (256), so that a photo
    // of a modern camera or a long screenshot still shows, yet bounded so that a hostile or broken
    // header cannot make us allocate without limit.
    static constexpr int DECODE_LIMIT_MB = 1024;

    explicit ImageCache(std::size_t budget_bytes = DEFAULT_BUDGET_BYTES);

    // The picture of the file at `path` for the photo `id` as of its record's `modified` time,
    // scaled down (proportions kept) so that it still covers `shown` (device pixels; an empty size
    // asks for the whole picture). Never scaled up. Null when the file cannot be read or decoded;
    // nothing is stored then and the next call tries the file again. A lookup with another
    // `modified` than the cached one reads the file again and, once that succeeded, drops every
    // picture of the older record.
    std::shared_ptr<const QImage> get(const std::string& id, int64_t modified, const QString& path,
                                      QSize shown = QSize());

    // For views that decode away from the UI thread: the picture held for exactly this record and
    // size, without touching the file (null when none is held); the largest picture held for the
    // record at any size, to stand in while the right size is decoded; the sizes held for the
    // photo at any record; and a picture decoded elsewhere, stored as get() stores what it read.
    std::shared_ptr<const QImage> find(const std::string& id, int64_t modified, QSize shown);
    std::shared_ptr<const QImage> largest(const std::string& id, int64_t modified) const;
    std::vector<QSize> sizes(const std::string& id) const;
    std::shared_ptr<const QImage> put(const std::string& id, int64_t modified, QSize shown, QImage picture);

    // Bytes of pixels held, and the bound they are kept under. One picture larger than the whole
    // budget is still held while it is the most recent one.
    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }
    void set_budget(std::size_t budget_bytes);
    std::size_t size() const { return entries_.size(); }
    // Files read since the cache was made: a hit reads nothing.
    uint64_t file_reads() const { return file_reads_; }

private:
    struct Key
    {
        std::string id;
        int width = 0;
        int height = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry
    {
        Key key;
        int64_t modified = 0;
        std::shared_ptr<const QImage> picture;
        std::size_t bytes = 0;
    };
    using Order = std::list<Entry>; // most recently used first

    static Key key_of(const std::string& id, QSize shown);
    void drop_id(const std::string& id);
    void erase(Order::iterator at);
    void trim();

    std::size_t budget_;
    std::size_t bytes_ = 0;
    uint64_t file_reads_ = 0;
    Order order_;
    std::unordered_map<Key, Order::iterator, KeyHash> entries_;
    std::unordered_multimap<std::string, Key> keys_by_id_;
};

// Reads a picture file, scaled down to cover `shown` when given, under the bounded decode limit. On
// failure `error` (when given) receives the decoder's message.
QImage decode_picture_file(const QString& path, QSize shown, QString* error = nullptr);
// A decoded picture scaled down (proportions kept, smoothly) to cover `shown`; never scaled up.
QImage scaled_to_cover(const QImage& picture, QSize shown);

} // namespace tesmora::ui::photos
