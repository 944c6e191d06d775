#pragma once
// A sorted sequence kept in chunks of a few hundred values: an insertion or removal moves the
// values of one chunk, a lookup costs a search among the chunks then one within a chunk, and a
// sequence already in order is taken whole. It holds about the values' bytes alone, where a tree
// holds three pointers and a colour besides each.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace tesmora::remember {

template <typename T, typename Less> class SortedChunks
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const T& operator*() const { return (*chunks_)[chunk_][at_]; }
        const T* operator->() const { return &**this; }
        const_iterator& operator++()
        {
            if (++at_ == (*chunks_)[chunk_].size()) {
                ++chunk_;
                at_ = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& other) const
        {
            return chunk_ == other.chunk_ && at_ == other.at_;
        }

    private:
        friend class SortedChunks;
        const_iterator(const std::vector<std::vector<T>>* chunks, std::size_t chunk)
            : chunks_(chunks), chunk_(chunk)
        {
        }
        const std::vector<std::vector<T>>* chunks_ = nullptr;
        std::size_t chunk_ = 0;
        std::size_t at_ = 0;
    };

    explicit SortedChunks(Less less = Less{}) : less_(less) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return {&chunks_, 0}; }
    const_iterator end() const { return {&chunks_, chunks_.size()}; }
    const T& front() const { return chunks_.front().front(); }

    // The values held of which `in_front` is true come first (as with std::partition_point): the
    // last of them, or the first of the others; null when there is none.
    template <typename Pred> const T* last_of(Pred in_front) const
    {
        const auto chunk = first_chunk_past(in_front);
        if (chunk != chunks_.end()) {
            const auto at = std::partition_point(chunk->begin(), chunk->end(), in_front);
            if (at != chunk->begin()) return &*std::prev(at);
        }
        return chunk == chunks_.begin() ? nullptr : &std::prev(chunk)->back();
    }
    template <typename Pred> const T* first_past(Pred in_front) const
    {
        const auto chunk = first_chunk_past(in_front);
        return chunk == chunks_.end() ? nullptr
                                      : &*std::partition_point(chunk->begin(), chunk->end(), in_front);
    }

    void clear()
    {
        chunks_.clear();
        size_ = 0;
    }

    // The values, in order already, in place of those held.
    void assign(const std::vector<T>& sorted)
    {
        assign(sorted, [](const T& value) { return value; });
    }
    // The values `take` makes of those of `sorted` (in the order they give), in place of those held.
    template <typename From, typename Take> void assign(const std::vector<From>& sorted, Take take)
    {
        clear();
        chunks_.reserve((sorted.size() + chunk_size - 1) / chunk_size);
        for (std::size_t from = 0; from < sorted.size(); from += chunk_size) {
            std::vector<T>& values = chunks_.emplace_back();
            values.reserve(std::min(chunk_size, sorted.size() - from));
            for (std::size_t at = from; at < std::min(sorted.size(), from + chunk_size); ++at)
                values.push_back(take(sorted[at]));
        }
        size_ = sorted.size();
    }

    // A value after those not greater than it.
    void insert(const T& value)
    {
        ++size_;
        if (chunks_.empty()) {
            chunks_.emplace_back(1, value);
            return;
        }
        // The first chunk whose last value is greater, or the last chunk.
        const auto after =
            std::partition_point(chunks_.begin(), chunks_.end(),
                                 [&](const std::vector<T>& values) { return !less_(value, values.back()); });
        const auto chunk = std::min(static_cast<std::size_t>(after - chunks_.begin()), chunks_.size() - 1);
        std::vector<T>& values = chunks_[chunk];
        values.insert(std::upper_bound(values.begin(), values.end(), value, less_), value);
        if (values.size() >= 2 * chunk_size) {
            std::vector<T> upper(values.begin() + chunk_size, values.end());
            values.resize(chunk_size);
            values.shrink_to_fit();
            chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk + 1), std::move(upper));
        }
    }

    // Takes out a value equivalent to this one; false when none is held.
    bool erase(const T& value)
    {
        const std::size_t chunk = chunk_of(value);
        if (chunk == chunks_.size()) return false;
        std::vector<T>& values = chunks_[chunk];
        const auto at = std::lower_bound(values.begin(), values.end(), value, less_);
        if (at == values.end() || less_(value, *at)) return false;
        values.erase(at);
        drop_if_empty(chunk);
        --size_;
        return true;
    }

    void pop_front()
    {
        chunks_.front().erase(chunks_.front().begin());
        drop_if_empty(0);
        --size_;
    }

private:
    static constexpr std::size_t chunk_size = 512;

    // The first chunk whose last value is not less than the value.
    std::size_t chunk_of(const T& value) const
    {
        return static_cast<std::size_t>(
            std::partition_point(chunks_.begin(), chunks_.end(),
                                 [&](const std::vector<T>& values) { return less_(values.back(), value); }) -
            chunks_.begin());
    }

    // The first chunk holding a value of which `in_front` is false: its last value is one.
    template <typename Pred> auto first_chunk_past(Pred& in_front) const
    {
        return std::partition_point(chunks_.begin(), chunks_.end(),
                                    [&](const std::vector<T>& values) { return in_front(values.back()); });
    }

    void drop_if_empty(std::size_t chunk)
    {
        if (chunks_[chunk].empty()) chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
    }

    std::vector<std::vector<T>> chunks_;
    std::size_t size_ = 0;
    Less less_;
};

} // namespace tesmora::remember
