#pragma once
// SipHash-1-3 over a stream of bytes, the hash by which the visible lists notice that what they
// show changed (keys 0 and 0: it detects changes, it guards nothing).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::notes {

class SipHasher13
{
public:
    explicit SipHasher13(uint64_t k0 = 0, uint64_t k1 = 0);

    void write(std::string_view bytes);
    void write_u8(uint8_t byte);
    void write_u64_le(uint64_t value);
    uint64_t finish() const;

private:
    void compress(uint64_t block);

    uint64_t v_[4];
    uint64_t tail_ = 0;     // bytes not yet compressed, little-endian
    std::size_t ntail_ = 0; // how many
    uint64_t length_ = 0;
};

// The hash of a list of note ids: their number as 8 little-endian bytes, then each id's bytes
// followed by one 0xFF byte.
uint64_t note_ids_hash(const std::vector<std::string>& ids);

} // namespace tesmora::ui::notes
