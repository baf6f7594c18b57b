/*
 * Converts the archive's header, file entries and directory entries between structs and
 * little-endian bytes, and does the byte-level work on names and contents. Get and Put carry the
 * record conversions, so each encoder and its decoder must agree on offsets and order. Names are
 * folded to capitals, summed and padded for lookup, with the code page deciding how wide a
 * character is. Contents pass through a repeating seven-byte XOR key, whose bytes come from two
 * CRC-32 values, and through an LZ and a Huffman decoder. Both decoders return the decoded size
 * when given a null destination, so a caller can allocate first, and -1 for a stream they reject.
 */
#include "data/archive_format.h"

#include <cstring>

namespace {

// Starts at the last byte, so 34 12 gives 0x1234 on a host of either byte order. A width above 8
// would push the first-read bytes out of the result.
uint64_t Get(const uint8_t* p, int width) {
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Only the low `width` bytes are kept: 0x12345 written with width 2 becomes 45 23.
void Put(uint8_t* p, uint64_t v, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Matters because a trail byte can have the value of a small letter: in 932 the pair 83 61 ends in
// the byte for "a". UTF-8 needs no case here, since its multi-byte sequences hold no byte below
// 0x80.
bool IsLeadByte(uint32_t codePage, uint8_t b) {
    switch (codePage) {
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

bool BigEndianUnits(uint32_t codePage) { return codePage == 1201 || codePage == 32767; }

uint32_t UnitAt(const uint8_t* p, int width, bool bigEndian) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) {
        int shift = bigEndian ? 8 * (width - 1 - i) : 8 * i;
        v |= static_cast<uint32_t>(p[i]) << shift;
    }
    return v;
}

// MSB-first bit reader for the Huffman header.
struct HeaderBits {
    const uint8_t* data;
    size_t size;
    size_t bit = 0;
    // Once set it stays set, so a caller may make many reads and test it once at the end.
    bool overrun = false;
    // The first bit read becomes the highest of the result: from the byte A0, Take(3) gives 5. A
    // read past the end drops the bits gathered so far and returns 0. `count` may be at most 64.
    uint64_t Take(int count) {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i) {
            size_t byte = bit >> 3;
            if (byte >= size) {
                overrun = true;
                return 0;
            }
            v = (v << 1) | ((data[byte] >> (7 - (bit & 7))) & 1);
            ++bit;
        }
        return v;
    }
};

}  // namespace

void EncodeArchiveHeader(const ArchiveHeader& h, uint8_t* out) {
    // Clears whatever bytes the fields below do not cover, so equal headers encode to equal bytes.
    std::memset(out, 0, kArchiveHeaderSize);
    Put(out + 0, h.magic, 2);
    Put(out + 2, h.version, 2);
    Put(out + 4, h.tablesSize, 4);
    Put(out + 8, h.dataOffset, 8);
    Put(out + 16, h.tablesOffset, 8);
    Put(out + 24, h.fileTableOffset, 8);
    Put(out + 32, h.directoryTableOffset, 8);
    Put(out + 40, h.codePage, 4);
    Put(out + 44, h.flags, 4);
    out[48] = h.huffmanSpanKb;
}

// The values are taken as stored; magic and version are left for the caller to judge. `p` must
// have 49 readable bytes.
ArchiveHeader DecodeArchiveHeader(const uint8_t* p) {
    ArchiveHeader h;
    h.magic = static_cast<uint16_t>(Get(p + 0, 2));
    h.version = static_cast<uint16_t>(Get(p + 2, 2));
    h.tablesSize = static_cast<uint32_t>(Get(p + 4, 4));
    h.dataOffset = Get(p + 8, 8);
    h.tablesOffset = Get(p + 16, 8);
    h.fileTableOffset = Get(p + 24, 8);
    h.directoryTableOffset = Get(p + 32, 8);
    h.codePage = static_cast<uint32_t>(Get(p + 40, 4));
    h.flags = static_cast<uint32_t>(Get(p + 44, 4));
    h.huffmanSpanKb = p[48];
    return h;
}

void EncodeArchiveFileEntry(const ArchiveFileEntry& e, uint8_t* out) {
    // The order here is the stored order, eight bytes per field and 72 in all;
    // DecodeArchiveFileEntry lists the same fields and must change together with it.
    const uint64_t fields[9] = {e.nameOffset, e.attributes, e.creationTime, e.accessTime, e.writeTime,
                                e.dataOffset, e.dataSize,   e.lzSize,       e.huffmanSize};
    for (int i = 0; i < 9; ++i) Put(out + 8 * i, fields[i], 8);
}

ArchiveFileEntry DecodeArchiveFileEntry(const uint8_t* p) {
    ArchiveFileEntry e;
    uint64_t* fields[9] = {&e.nameOffset, &e.attributes, &e.creationTime, &e.accessTime, &e.writeTime,
                           &e.dataOffset, &e.dataSize,   &e.lzSize,       &e.huffmanSize};
    for (int i = 0; i < 9; ++i) *fields[i] = Get(p + 8 * i, 8);
    return e;
}

void EncodeArchiveDirectoryEntry(const ArchiveDirectoryEntry& e, uint8_t* out) {
    Put(out + 0, e.fileEntryOffset, 8);
    Put(out + 8, e.parentOffset, 8);
    Put(out + 16, e.entryCount, 8);
    Put(out + 24, e.firstEntryOffset, 8);
}

ArchiveDirectoryEntry DecodeArchiveDirectoryEntry(const uint8_t* p) {
    ArchiveDirectoryEntry e;
    e.fileEntryOffset = Get(p + 0, 8);
    e.parentOffset = Get(p + 8, 8);
    e.entryCount = Get(p + 16, 8);
    e.firstEntryOffset = Get(p + 24, 8);
    return e;
}

uint32_t NormalizeArchiveCodePage(uint32_t codePage) {
    // clang-format off
    switch (codePage) {
    case 932: case 936: case 949: case 950: case 1200: case 1201: case 1252:
    case 32764: case 32766: case 32767: case 65001:
        return codePage;
    default:
        return 932;
    }
    // clang-format on
}

// Width in bytes of the unit in which names are scanned. The double-byte code pages count as 1,
// and MakeArchiveSearchName steps over their trail bytes itself.
int ArchiveCodeUnitWidth(uint32_t codePage) {
    if (codePage == 1200 || codePage == 1201) return 2;
    if (codePage == 32766 || codePage == 32767) return 4;
    return 1;
}

// For "ab.txt" the bytes become "AB.TXT", the sum is 433, and the padded size is 8, which makes 2
// units. The sum wraps at 65,536.
ArchiveSearchName MakeArchiveSearchName(const std::string& name, uint32_t codePage) {
    ArchiveSearchName out;
    const int width = ArchiveCodeUnitWidth(codePage);
    const bool bigEndian = BigEndianUnits(codePage);
    std::string s = name;
    for (size_t i = 0; i + width <= s.size(); i += width) {
        auto* p = reinterpret_cast<uint8_t*>(&s[i]);
        if (width == 1 && IsLeadByte(codePage, p[0])) {
            ++i;  // the trail byte of a double-byte character is never a letter
            continue;
        }
        uint32_t unit = UnitAt(p, width, bigEndian);
        // A unit in this range has zeros in all its other bytes, so changing the one low byte is
        // enough; in big-endian order that byte is the last.
        if (unit >= 'a' && unit <= 'z') p[bigEndian ? width - 1 : 0] = static_cast<uint8_t>(unit - 32);
    }
    for (unsigned char c : s) out.sum = static_cast<uint16_t>(out.sum + c);
    // Always adds at least one zero byte: a 4-byte name is padded to 8, not left at 4.
    size_t padded = (s.size() / 4 + 1) * 4;
    out.units = static_cast<uint16_t>(padded / 4);
    out.bytes = PadArchiveName(s, padded);
    return out;
}

std::string PadArchiveName(const std::string& name, size_t padTo) {
    std::string out = name.substr(0, padTo);
    out.resize(padTo, '\0');
    return out;
}

// Counts bytes, not characters, and stops only at a whole zero unit: 41 00 00 00 has length 2 when
// units are two bytes wide. Without a terminator the result is the whole units that fit in
// maxBytes.
size_t ArchiveNameLength(const uint8_t* name, size_t maxBytes, uint32_t codePage) {
    const size_t width = static_cast<size_t>(ArchiveCodeUnitWidth(codePage));
    size_t i = 0;
    for (; i + width <= maxBytes; i += width) {
        bool zero = true;
        for (size_t j = 0; j < width; ++j) zero = zero && name[i + j] == 0;
        if (zero) return i;
    }
    return i;
}

// The common reflected CRC-32: "123456789" gives 0xCBF43926, and empty input gives 0. The table is
// built on the first call.
uint32_t Crc32(const uint8_t* bytes, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Characters at even and odd positions are hashed apart: "abcde" gives "ace" and "bd". The key is
// the four bytes of the first CRC, lowest first, then the low three of the second, whose top byte
// is unused. A `length` of 0 takes the whole text.
ArchiveKey CreateArchiveKey(const std::string& text, size_t length) {
    std::string t = text.substr(0, length == 0 ? text.size() : length);
    if (t.size() < 4) t += kArchiveDefaultKeyPad;
    std::string even, odd;
    for (size_t i = 0; i < t.size(); ++i) (i % 2 == 0 ? even : odd).push_back(t[i]);
    uint32_t a = Crc32(reinterpret_cast<const uint8_t*>(even.data()), even.size());
    uint32_t b = Crc32(reinterpret_cast<const uint8_t*>(odd.data()), odd.size());
    return {static_cast<uint8_t>(a),       static_cast<uint8_t>(a >> 8), static_cast<uint8_t>(a >> 16),
            static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(b),      static_cast<uint8_t>(b >> 8),
            static_cast<uint8_t>(b >> 16)};
}

// Applying it twice restores the data. `position` fixes where in the key the first byte falls, 10
// starting at key[3], so data handled in pieces matches data handled whole if each piece passes
// its own position.
void XorArchiveData(uint8_t* bytes, size_t count, uint64_t position, const ArchiveKey& key) {
    size_t phase = static_cast<size_t>(position % 7);
    size_t i = 0;
    // 56 bytes hold the key eight times over, so whole words can be XORed in a fixed cycle.
    if (count >= 64) {
        uint8_t pattern[56];
        for (size_t j = 0; j < 56; ++j) pattern[j] = key[(phase + j) % 7];
        uint64_t words[7];
        std::memcpy(words, pattern, sizeof words);
        for (; i + 56 <= count; i += 56) {
            uint64_t chunk[7];
            std::memcpy(chunk, bytes + i, sizeof chunk);
            for (int w = 0; w < 7; ++w) chunk[w] ^= words[w];
            std::memcpy(bytes + i, chunk, sizeof chunk);
        }
    }
    // Handles short data and the tail. `i` is a multiple of 56 here, hence of 7, so the phase
    // still holds.
    for (; i < count; ++i) bytes[i] ^= key[(phase + i) % 7];
}

uint64_t LzMaxDecodedSize(uint64_t codedSize) {
    // The richest token is four bytes giving 8,195 bytes.
    return codedSize / 4 * 8195 + 8195;
}

// The stream starts with the decoded size, the coded size and an escape byte. Any other byte
// stands for itself, a doubled escape for one escape byte, and an escape followed by another value
// starts a copy from earlier output.
int64_t LzDecode(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t destinationSize) {
    if (sourceSize < 9) return -1;
    const uint64_t decodedSize = Get(source, 4);
    const uint64_t codedSize = Get(source + 4, 4);
    if (destination == nullptr) return static_cast<int64_t>(decodedSize);
    // The coded size counts the nine header bytes; source bytes beyond it are ignored.
    if (codedSize < 9 || codedSize > sourceSize || decodedSize > destinationSize) return -1;
    const uint8_t escape = source[8];
    size_t in = 9;
    uint64_t out = 0;
    while (in < codedSize) {
        uint8_t b = source[in++];
        if (b != escape) {
            if (out >= decodedSize) return -1;
            destination[out++] = b;
            continue;
        }
        if (in >= codedSize) return -1;
        uint8_t c = source[in++];
        if (c == escape) {
            if (out >= decodedSize) return -1;
            destination[out++] = escape;
            continue;
        }
        // The escape value itself cannot follow an escape as a code, so codes above it are stored
        // one higher. With escape 10 (hex), a stored 11 means 10 and a stored 0F stays 0F.
        uint32_t code = c > escape ? c - 1u : c;
        // The upper five bits are the low part of the length, bit 2 announces a further length
        // byte, and the low two bits give the distance's width. Code 25 (hex) with a further byte
        // of 2 gives (4 | 64) + 4 = 72 and a two-byte distance.
        uint64_t length = (code >> 3) + 4;
        if (code & 4) {
            if (in >= codedSize) return -1;
            length = ((code >> 3) | (static_cast<uint32_t>(source[in++]) << 5)) + 4;
        }
        const uint32_t distanceBytes = (code & 3) + 1;
        if (distanceBytes == 4 || in + distanceBytes > codedSize) return -1;
        uint64_t distance = Get(source + in, static_cast<int>(distanceBytes)) + 1;
        in += distanceBytes;
        // Keeps the copy from starting before the output or running past its end. `out` never
        // exceeds decodedSize, so the subtraction cannot wrap.
        if (distance > out || length > decodedSize - out) return -1;
        uint8_t* dst = destination + out;
        const uint8_t* src = dst - distance;
        if (distance >= length) {
            std::memcpy(dst, src, length);
        } else {
            // The ranges overlap, and later bytes must read those just written: distance 1 with
            // length 5 repeats the last byte five times. memcpy does not allow this.
            for (uint64_t k = 0; k < length; ++k) dst[k] = src[k];
        }
        out += length;
    }
    if (out != decodedSize) return -1;
    return static_cast<int64_t>(decodedSize);
}

// Nodes 0 to 255 are the byte values, 256 to 510 the joined pairs, and 510 is the root. Bytes of
// weight 0 get a code too.
void BuildArchiveHuffmanTree(const std::array<uint16_t, 256>& weights, ArchiveHuffmanTree& tree) {
    for (int i = 0; i < 511; ++i) {
        tree.weight[i] = i < 256 ? weights[i] : 0;
        tree.parent[i] = -1;
        tree.child[i] = {-1, -1};
    }
    for (int made = 256; made < 511; ++made) {
        int first = -1, second = -1;
        for (int i = 0; i < made; ++i) {
            if (tree.parent[i] != -1) continue;
            // The strict comparison lets the lowest index win a tie. This order and that of the
            // children decide the codes, so changing either would make existing streams decode
            // differently.
            if (first == -1 || tree.weight[i] < tree.weight[first]) {
                second = first;
                first = i;
            } else if (second == -1 || tree.weight[i] < tree.weight[second]) {
                second = i;
            }
        }
        tree.weight[made] = tree.weight[first] + tree.weight[second];
        tree.child[made] = {static_cast<int16_t>(first), static_cast<int16_t>(second)};
        tree.parent[first] = tree.parent[second] = static_cast<int16_t>(made);
    }
}

// The header is read highest bit first, the codes after it lowest bit first from the next whole
// byte.
int64_t HuffmanDecode(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t destinationSize) {
    HeaderBits bits{source, sourceSize};
    // Six bits hold the size field's width less one, so a 9 there means a ten-bit size.
    const uint64_t decodedSize = bits.Take(static_cast<int>(bits.Take(6)) + 1);
    bits.Take(static_cast<int>(bits.Take(6)) + 1);  // coded size, not needed
    std::array<uint16_t, 256> weights{};
    uint16_t previous = 0;
    for (int i = 0; i < 256; ++i) {
        int m = static_cast<int>(bits.Take(3));
        bool minus = bits.Take(1) != 0;
        // Each weight is stored as a difference from the one before, in 2 to 16 bits: after 100, a
        // minus sign and 5 give 95. The first weight is taken as it is, its sign bit read but
        // ignored.
        uint16_t v = static_cast<uint16_t>(bits.Take(2 * m + 2));
        weights[i] = i == 0 ? v : static_cast<uint16_t>(minus ? previous - v : previous + v);
        previous = weights[i];
    }
    // Must come before the code start is worked out: without an overrun the header ends within the
    // source, so codeBytes cannot wrap.
    if (bits.overrun) return -1;
    if (destination == nullptr) return static_cast<int64_t>(decodedSize);
    if (decodedSize > destinationSize) return -1;
    if (decodedSize == 0) return 0;

    ArchiveHuffmanTree tree;
    BuildArchiveHuffmanTree(weights, tree);

    // 9-bit lookup: a leaf with its code length, or the node reached after nine bits.
    struct Fast {
        int16_t node;
        uint8_t length;  // 1..9 for a leaf, 0 when the code is longer
    };
    static thread_local Fast table[512];
    // The lowest bit of `index` is the code's first bit. A leaf reached early fills every entry
    // that shares its leading bits, so the unused higher bits do not matter.
    for (int index = 0; index < 512; ++index) {
        int node = 510;
        int depth = 0;
        while (node >= 256 && depth < 9) node = tree.child[node][(index >> depth++) & 1];
        table[index] = node < 256 ? Fast{static_cast<int16_t>(node), static_cast<uint8_t>(depth)}
                                  : Fast{static_cast<int16_t>(node), 0};
    }

    const uint8_t* code = source + (bits.bit + 7) / 8;
    const size_t codeBytes = sourceSize - (bits.bit + 7) / 8;
    const uint64_t totalBits = static_cast<uint64_t>(codeBytes) * 8;
    // Each code is at least one bit long, so a short stream cannot claim more output.
    if (decodedSize > totalBits) return -1;
    uint64_t bit = 0;
    for (uint64_t out = 0; out < decodedSize; ++out) {
        size_t byte = static_cast<size_t>(bit >> 3);
        uint32_t window;
        if (byte + 3 <= codeBytes) {
            // Three bytes leave at least 17 bits after the shift by up to 7, more than the nine
            // looked up.
            window = code[byte] | (code[byte + 1] << 8) | (code[byte + 2] << 16);
        } else {
            window = 0;
            // Near the end the absent bytes count as zeros; a code that would need them is
            // rejected by the totalBits checks below.
            for (size_t k = 0; k < 3 && byte + k < codeBytes; ++k) window |= code[byte + k] << (8 * k);
        }
        window >>= (bit & 7);
        const Fast& f = table[window & 511];
        int node = f.node;
        if (f.length != 0) {
            bit += f.length;
        } else {
            // The table has already followed nine bits to f.node, so the walk goes on from there
            // one bit at a time.
            bit += 9;
            while (node >= 256) {
                if (bit >= totalBits) return -1;
                node = tree.child[node][(code[bit >> 3] >> (bit & 7)) & 1];
                ++bit;
            }
        }
        if (bit > totalBits) return -1;
        destination[out] = static_cast<uint8_t>(node);
    }
    return static_cast<int64_t>(decodedSize);
}
