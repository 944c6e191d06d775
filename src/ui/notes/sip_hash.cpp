/*
 * Packs incoming bytes into little-endian 8-byte blocks and mixes each block into four state
 * words, with one round per block and three more at the end. The unfinished block waits in tail_
 * between writes, so the result depends on the bytes and their order, not on how the calls split
 * them. finish works on a copy of the state, so more bytes can follow it.
 */
#include "ui/notes/sip_hash.h"

namespace tesmora::ui::notes {

namespace {

constexpr uint64_t rotl(uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

void round(uint64_t v[4])
{
    v[0] += v[1];
    v[1] = rotl(v[1], 13);
    v[1] ^= v[0];
    v[0] = rotl(v[0], 32);
    v[2] += v[3];
    v[3] = rotl(v[3], 16);
    v[3] ^= v[2];
    v[0] += v[3];
    v[3] = rotl(v[3], 21);
    v[3] ^= v[0];
    v[2] += v[1];
    v[1] = rotl(v[1], 17);
    v[1] ^= v[2];
    v[2] = rotl(v[2], 32);
}

} // namespace

SipHasher13::SipHasher13(uint64_t k0, uint64_t k1)
    : v_{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
         k1 ^ 0x7465646279746573ULL}
{
}

void SipHasher13::compress(uint64_t block)
{
    v_[3] ^= block;
    round(v_);
    v_[0] ^= block;
}

void SipHasher13::write_u8(uint8_t byte)
{
    tail_ |= static_cast<uint64_t>(byte) << (8 * ntail_);
    ++length_;
    if (++ntail_ == 8) {
        compress(tail_);
        tail_ = 0;
        ntail_ = 0;
    }
}

void SipHasher13::write(std::string_view bytes)
{
    std::size_t i = 0;
    // Fill the pending block first, then whole 8-byte blocks at once.
    while (ntail_ != 0 && i < bytes.size())
        write_u8(static_cast<uint8_t>(bytes[i++]));
    // Whole blocks bypass tail_, which is right only because the loop above leaves it empty or
    // leaves no bytes over.
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t block = 0;
        for (std::size_t b = 0; b < 8; ++b)
            block |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i + b])) << (8 * b);
        compress(block);
        length_ += 8;
    }
    while (i < bytes.size())
        write_u8(static_cast<uint8_t>(bytes[i++]));
}

void SipHasher13::write_u64_le(uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        write_u8(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t SipHasher13::finish() const
{
    uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
    // At most 7 bytes are pending, so the top byte is free for the length modulo 256: 300 bytes
    // put 44 there.
    const uint64_t last = tail_ | (length_ << 56);
    v[3] ^= last;
    round(v);
    v[0] ^= last;
    v[2] ^= 0xff;
    round(v);
    round(v);
    round(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

uint64_t note_ids_hash(const std::vector<std::string>& ids)
{
    SipHasher13 hasher;
    hasher.write_u64_le(ids.size());
    for (const auto& id : ids) {
        hasher.write(id);
        // Without an end mark, {"ab", "c"} and {"a", "bc"} would feed the same bytes.
        hasher.write_u8(0xFF);
    }
    return hasher.finish();
}

} // namespace tesmora::ui::notes
