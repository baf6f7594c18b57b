#pragma once
// Forged Vorbis setup headers: the encoder's own with codebooks added after its books, each of
// 2^k + 1 entries of dimension 1 with ordered lengths (all of length k but two of k + 1, a whole
// tree) and no lookup. The floors and residues name the same books as before, so libvorbis takes
// the header and meets the added books only when it starts decoding.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace forged_vorbis {

// Bits from the least significant end of each byte, as Vorbis packs them.
class Bits {
public:
    explicit Bits(std::vector<uint8_t> bytes = {}) : bytes_(std::move(bytes)), end_(bytes_.size() * 8) {}
    uint32_t Read(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            if (at_ < end_) value |= static_cast<uint32_t>(bytes_[at_ >> 3] >> (at_ & 7) & 1) << i;
        return value;
    }
    void Write(uint32_t value, int count) {
        for (int i = 0; i < count; ++i, ++end_) {
            if ((end_ & 7) == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<uint8_t>((value >> i & 1) << (end_ & 7));
        }
    }
    // Bits [from, to) of `source`.
    void Copy(Bits source, size_t from, size_t to) {
        source.at_ = from;
        for (size_t i = from; i < to; ++i) Write(source.Read(1), 1);
    }
    size_t at() const { return at_; }
    size_t end() const { return end_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t end_;
    size_t at_ = 0;
};

inline int BitsFor(uint32_t value) {
    int bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

// Reads past one codebook of the encoder's.
inline void SkipBook(Bits& in) {
    in.Read(24);
    const uint32_t dimensions = in.Read(16), entries = in.Read(24);
    if (in.Read(1)) {
        in.Read(5);
        for (uint32_t at = 0; at < entries;) at += in.Read(BitsFor(entries - at));
    } else {
        const bool sparse = in.Read(1);
        for (uint32_t i = 0; i < entries; ++i)
            if (!sparse || in.Read(1)) in.Read(5);
    }
    const uint32_t lookup = in.Read(4);
    if (lookup == 0) return;
    in.Read(32);
    in.Read(32);
    const int valueBits = static_cast<int>(in.Read(4)) + 1;
    in.Read(1);
    uint32_t values = entries * dimensions;
    if (lookup == 1) {
        values = 0;
        for (uint64_t power = 1; power <= entries; ++values) {
            power = 1;
            for (uint32_t d = 0; d < dimensions; ++d) power *= values + 2;
        }
    }
    for (uint32_t i = 0; i < values; ++i) in.Read(valueBits);
}

inline std::vector<uint8_t> WithBooksAdded(const std::vector<uint8_t>& setup, int books, int k) {
    Bits in(setup);
    in.Read(32);
    in.Read(24);  // the packet type and "vorbis"
    const int own = static_cast<int>(in.Read(8)) + 1;
    for (int b = 0; b < own; ++b) SkipBook(in);
    Bits out;
    out.Copy(in, 0, 56);
    out.Write(own + books - 1, 8);
    out.Copy(in, 64, in.at());
    const uint32_t entries = (1u << k) + 1;
    for (int b = 0; b < books; ++b) {
        out.Write(0x564342, 24);
        out.Write(1, 16);  // dimensions
        out.Write(entries, 24);
        out.Write(1, 1);  // ordered
        out.Write(k - 1, 5);
        out.Write(entries - 2, BitsFor(entries));
        out.Write(2, BitsFor(2));
        out.Write(0, 4);  // no lookup
    }
    out.Copy(in, in.at(), in.end());
    return out.bytes();
}

// The encoder's setup with its first book replaced by one of dimension 1 whose entries have the
// code lengths given (0: an entry not in use, written as a sparse book), and no lookup.
inline std::vector<uint8_t> WithFirstBookOfLengths(const std::vector<uint8_t>& setup, const std::vector<int>& lengths) {
    Bits in(setup);
    in.Read(32);
    in.Read(24);
    in.Read(8);
    const size_t first = in.at();
    SkipBook(in);
    Bits out;
    out.Copy(in, 0, first);
    out.Write(0x564342, 24);
    out.Write(1, 16);  // dimensions
    out.Write(static_cast<uint32_t>(lengths.size()), 24);
    out.Write(0, 1);  // unordered
    out.Write(1, 1);  // sparse
    for (int length : lengths) {
        out.Write(length > 0, 1);
        if (length > 0) out.Write(length - 1, 5);
    }
    out.Write(0, 4);  // no lookup
    out.Copy(in, in.at(), in.end());
    return out.bytes();
}

}  // namespace forged_vorbis
