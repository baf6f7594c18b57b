/*
 * Parses Vorbis setup headers bit by bit without building anything from them, counting the books'
 * entries and values and refusing fields out of range. The readers share one Setup and its bit
 * position, so they must run in stream order: books, floors, residues, mappings, modes. Each later
 * section checks the numbers it names against counts the earlier ones left. For a whole Ogg file,
 * OggWalk rebuilds packets from the pages, has each setup packet checked and adds its sizes to the
 * file's sums.
 */
#include "decode/vorbis_setup.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "decode/ogg_pages.h"

namespace {

// Vorbis packs bits from the least significant end of each byte.
class BitReader {
public:
    BitReader(const uint8_t* bytes, size_t size) : bytes_(bytes), bits_(static_cast<uint64_t>(size) * 8) {}
    // `count` bits (at most 32); sets the fault at the packet's end.
    uint32_t Read(int count) {
        if (count == 0) return 0;
        // A read past the end yields 0, not the bits left, and moves to the end, so later reads of
        // one bit or more fail too. Callers can therefore read several fields and test fault()
        // once.
        if (at_ + count > bits_) {
            fault_ = true;
            at_ = bits_;
            return 0;
        }
        uint32_t value = 0;
        // A field may straddle bytes: with 4 bits of A5 03 already read, Read(8) gives 0x3A.
        for (int i = 0; i < count; ++i, ++at_) value |= static_cast<uint32_t>(bytes_[at_ >> 3] >> (at_ & 7) & 1) << i;
        return value;
    }
    bool fault() const { return fault_; }
    void Fail() { fault_ = true; }

private:
    const uint8_t* bytes_;
    uint64_t bits_;
    uint64_t at_ = 0;
    bool fault_ = false;
};

// The bits needed to hold `value`: 0 for 0, 3 for 4 to 7, 4 for 8.
int ILog(uint32_t value) {
    int bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

// The greatest r with r^dimensions <= entries.
int64_t Lookup1Values(int64_t entries, int64_t dimensions) {
    int64_t r = 0;
    for (;; ++r) {
        int64_t power = 1;
        // Stopping once the power passes `entries` keeps the product small. For 81 entries of
        // dimension 4 the result is 3, as 3^4 = 81 fits and 4^4 = 256 does not. Dimension 0 would
        // never end the outer loop; ReadBook refuses it first.
        for (int64_t d = 0; d < dimensions && power <= entries; ++d) power *= r + 1;
        if (power > entries) return r;
    }
}

struct Setup {
    BitReader bits;
    int channels;
    VorbisSetupTotals totals;
    int floors = 0;
    int residues = 0;
    int mappings = 0;
};

bool ReadBook(Setup& s) {
    BitReader& b = s.bits;
    if (b.Read(24) != 0x564342) return false;
    const int64_t dimensions = b.Read(16);
    const int64_t entries = b.Read(24);
    // Checked before the loops below, which run up to these counts. 65,536 entries of dimension 4
    // just fit; dimension 5 is refused.
    if (dimensions == 0 || entries > kMaxVorbisBookEntries || dimensions * entries > kMaxVorbisBookValues) return false;
    s.totals.entries += entries;
    s.totals.values += entries * dimensions;
    s.totals.largestBook = std::max(s.totals.largestBook, entries);
    s.totals.largestValues = std::max(s.totals.largestValues, entries * dimensions);
    if (s.totals.entries > kMaxVorbisSetupEntries || s.totals.values > kMaxVorbisSetupValues) return false;
    // The code lengths must make a whole tree, as libvorbis requires: a book it cannot build fails
    // the decoder's set-up, and a second set-up on the same stream (a seek to its top) then finds
    // that book and those after it empty, and divides by their dimensions. A book of no entry in
    // use is empty likewise; one entry in use needs no tree.
    int64_t used = 0;
    uint64_t codeSpace = 0;  // the sum of 2^(32 - length) over the entries in use
    if (b.Read(1) == 0) {
        const bool sparse = b.Read(1) != 0;
        for (int64_t i = 0; i < entries && !b.fault(); ++i) {
            if (!sparse || b.Read(1)) {
                // The stored length is one less than the real one, hence 31 and not 32. Lengths 1,
                // 2 and 2 add 2^31 + 2^30 + 2^30 = 2^32, a whole tree.
                codeSpace += uint64_t{1} << (31 - b.Read(5));
                ++used;
            }
        }
    } else {
        used = entries;
        int64_t length = b.Read(5) + 1;
        for (int64_t at = 0; at < entries && !b.fault(); ++length) {
            // Lengths ascend here, and each count says how many entries have the current one. Its
            // width shrinks with the entries left: 3 bits while 5 remain. Zero counts cannot loop
            // for long, since a length above 32 is refused, before it could make the shift
            // negative.
            const int64_t count = b.Read(ILog(static_cast<uint32_t>(entries - at)));
            at += count;
            if (at > entries || length > 32) return false;
            codeSpace += static_cast<uint64_t>(count) << (32 - length);
        }
    }
    if (used == 0 || (used > 1 && codeSpace != uint64_t{1} << 32)) return false;
    const uint32_t lookup = b.Read(4);
    if (lookup > 2) return false;
    if (lookup == 0) return !b.fault();
    // Fields passed over here still have to be read, or all that follows would be out of step.
    b.Read(32);
    b.Read(32);
    const int valueBits = static_cast<int>(b.Read(4)) + 1;
    b.Read(1);
    // Lookup type 1 stores one short list that all dimensions share, type 2 a value for each entry
    // and dimension: 3 against 324 for 81 entries of dimension 4.
    const int64_t values = lookup == 1 ? Lookup1Values(entries, dimensions) : entries * dimensions;
    for (int64_t i = 0; i < values && !b.fault(); ++i) b.Read(valueBits);
    return !b.fault();
}

// A book number (of `width` bits) that names a book of the setup.
bool ReadBookNumber(Setup& s, int width = 8) { return static_cast<int>(s.bits.Read(width)) < s.totals.books; }

bool ReadFloor0(Setup& s) {
    BitReader& b = s.bits;
    b.Read(8);
    b.Read(16);
    b.Read(16);
    b.Read(6);
    b.Read(8);
    const int books = static_cast<int>(b.Read(4)) + 1;
    for (int i = 0; i < books; ++i) {
        if (!ReadBookNumber(s)) return false;
    }
    return !b.fault();
}

bool ReadFloor1(Setup& s) {
    BitReader& b = s.bits;
    const int partitions = static_cast<int>(b.Read(5));
    // At most 31 partitions and 16 classes can be coded in 5 and 4 bits, so both arrays hold them.
    int classOf[32] = {};
    int classes = 0;
    for (int i = 0; i < partitions; ++i) {
        classOf[i] = static_cast<int>(b.Read(4));
        // Classes are described up to the highest one used, gaps included: partitions of classes 0
        // and 2 mean three descriptions.
        classes = std::max(classes, classOf[i] + 1);
    }
    int dimensions[16] = {};
    for (int c = 0; c < classes; ++c) {
        dimensions[c] = static_cast<int>(b.Read(3)) + 1;
        const int subclasses = static_cast<int>(b.Read(2));
        if (subclasses != 0 && !ReadBookNumber(s)) return false;
        for (int j = 0; j < 1 << subclasses; ++j) {
            // Stored as the book number plus one, with 0 for no book. With 3 books, 3 names the
            // last and 4 is refused.
            if (static_cast<int>(b.Read(8)) - 1 >= s.totals.books) return false;
        }
    }
    b.Read(2);
    const int rangeBits = static_cast<int>(b.Read(4));
    for (int i = 0; i < partitions; ++i) {
        for (int d = 0; d < dimensions[classOf[i]]; ++d) b.Read(rangeBits);
    }
    return !b.fault();
}

bool ReadFloors(Setup& s) {
    BitReader& b = s.bits;
    const int times = static_cast<int>(b.Read(6)) + 1;
    for (int i = 0; i < times; ++i) {
        if (b.Read(16) != 0) return false;
    }
    s.floors = static_cast<int>(b.Read(6)) + 1;
    for (int i = 0; i < s.floors; ++i) {
        const uint32_t type = b.Read(16);
        if (type > 1 || !(type == 0 ? ReadFloor0(s) : ReadFloor1(s))) return false;
    }
    return !b.fault();
}

bool ReadResidues(Setup& s) {
    BitReader& b = s.bits;
    s.residues = static_cast<int>(b.Read(6)) + 1;
    for (int i = 0; i < s.residues; ++i) {
        if (b.Read(16) > 2) return false;
        b.Read(24);
        b.Read(24);
        b.Read(24);
        const int classifications = static_cast<int>(b.Read(6)) + 1;
        if (!ReadBookNumber(s)) return false;
        // The packet holds the masks of all classifications first and the book numbers after them,
        // so the masks are kept for a second loop. Each set bit means one book number: low bits
        // 101 and high bits 00001 make 13, which calls for three.
        uint32_t cascade[64] = {};
        for (int c = 0; c < classifications; ++c) {
            cascade[c] = b.Read(3);
            if (b.Read(1)) cascade[c] |= b.Read(5) << 3;
        }
        for (int c = 0; c < classifications; ++c) {
            for (int j = 0; j < 8; ++j) {
                if ((cascade[c] >> j & 1) && !ReadBookNumber(s)) return false;
            }
        }
    }
    return !b.fault();
}

bool ReadMapping(Setup& s) {
    BitReader& b = s.bits;
    if (b.Read(16) != 0) return false;
    const int submaps = b.Read(1) ? static_cast<int>(b.Read(4)) + 1 : 1;
    if (b.Read(1)) {
        const int steps = static_cast<int>(b.Read(8)) + 1;
        // Six channels take 3 bits, which can also say 6 or 7, hence the range checks below. With
        // one channel the width is 0, both numbers read as 0 and the step is refused as a channel
        // paired with itself.
        const int width = ILog(static_cast<uint32_t>(s.channels - 1));
        for (int i = 0; i < steps; ++i) {
            const int magnitude = static_cast<int>(b.Read(width));
            const int angle = static_cast<int>(b.Read(width));
            if (magnitude == angle || magnitude >= s.channels || angle >= s.channels) return false;
        }
    }
    if (b.Read(2) != 0) return false;
    if (submaps > 1) {
        for (int c = 0; c < s.channels; ++c) {
            if (static_cast<int>(b.Read(4)) >= submaps) return false;
        }
    }
    for (int i = 0; i < submaps; ++i) {
        b.Read(8);
        // The floor number comes first in the packet, and || keeps the two reads in that order.
        if (static_cast<int>(b.Read(8)) >= s.floors || static_cast<int>(b.Read(8)) >= s.residues) return false;
    }
    return !b.fault();
}

bool ReadMappingsAndModes(Setup& s) {
    BitReader& b = s.bits;
    s.mappings = static_cast<int>(b.Read(6)) + 1;
    for (int i = 0; i < s.mappings; ++i) {
        if (!ReadMapping(s)) return false;
    }
    const int modes = static_cast<int>(b.Read(6)) + 1;
    for (int i = 0; i < modes; ++i) {
        b.Read(1);
        if (b.Read(16) != 0 || b.Read(16) != 0 || static_cast<int>(b.Read(8)) >= s.mappings) return false;
    }
    // The closing bit must be set; a packet that ends before it reads 0 and fails as well.
    return b.Read(1) == 1 && !b.fault();
}

// The Vorbis streams of an Ogg file being walked: each until its setup header is read.
struct OggWalk {
    static constexpr size_t kMaxStreamsAtOnce = 8;
    std::map<int, ogg_stream_state> streams;
    std::map<int, int> channels;
    VorbisChainTotals totals;
    bool sound = true;

    ~OggWalk() {
        // Streams still here never reached their setup header; End has cleared the others.
        for (auto& [serial, stream] : streams) ogg_stream_clear(&stream);
    }
    void Start(int serial) {
        ogg_stream_init(&streams[serial], serial);
        channels[serial] = 0;
    }
    void End(int serial) {
        // The buffers belong to libogg and erasing the map entry would not free them, so the clear
        // comes first.
        ogg_stream_clear(&streams[serial]);
        streams.erase(serial);
        channels.erase(serial);
    }
    void Take(ogg_page& page) {
        const int serial = ogg_page_serialno(&page);
        const bool vorbis = page.body_len >= 7 && std::memcmp(page.body, "\x01vorbis", 7) == 0;
        if (ogg_page_bos(&page) && vorbis && streams.count(serial) == 0) {
            // No real file has more than one or two at once; each costs the Ogg reader's buffers.
            if (streams.size() >= kMaxStreamsAtOnce || ++totals.links > kMaxOggLinks) sound = false;
            else Start(serial);
        }
        auto it = streams.find(serial);
        // Pages of other codecs stop here, as do the audio pages of a stream already ended. Its
        // serial number may then start a new link.
        if (it == streams.end() || ogg_stream_pagein(&it->second, &page) != 0) return;
        ogg_packet packet;
        // TakePacket may end the stream and leave `it` dangling, so the serial is looked up again
        // before each use.
        while (streams.count(serial) != 0 && ogg_stream_packetout(&it->second, &packet) == 1)
            TakePacket(serial, packet);
    }
    void TakePacket(int serial, const ogg_packet& packet) {
        const auto* body = packet.packet;
        const size_t size = static_cast<size_t>(packet.bytes);
        // The channel count follows the type byte, the six letters and a four-byte version.
        if (size >= 12 && body[0] == 1) channels[serial] = body[11];
        if (size >= 1 && body[0] == 3) totals.commentBytes += static_cast<int64_t>(size);
        if (totals.commentBytes > kMaxVorbisCommentBytes) sound = false;
        if (size < 7 || body[0] != 5 || std::memcmp(body + 1, "vorbis", 6) != 0) return;
        VorbisSetupTotals setup;
        // Zero channels here means that no usable identification header came first; the sums then
        // gain nothing.
        if (channels[serial] < 1 || !VorbisSetupIsSound(body, size, channels[serial], &setup)) sound = false;
        totals.entries += setup.entries;
        totals.values += setup.values;
        if (totals.entries > kMaxVorbisChainEntries || totals.values > kMaxVorbisChainValues) sound = false;
        End(serial);
    }
};

}  // namespace

bool VorbisSetupIsSound(const uint8_t* setup, size_t size, int channels, VorbisSetupTotals* totals) {
    if (size < 7 || setup[0] != 5 || std::memcmp(setup + 1, "vorbis", 6) != 0 || channels < 1) return false;
    Setup s{BitReader(setup + 7, size - 7), channels, {}};
    const int books = static_cast<int>(s.bits.Read(8)) + 1;
    bool sound = true;
    for (int i = 0; i < books && sound; ++i) {
        sound = ReadBook(s);
        s.totals.books = i + 1;
    }
    sound = sound && ReadFloors(s) && ReadResidues(s) && ReadMappingsAndModes(s);
    // Filled for a refused setup too, with what was read up to the fault; only a wrong packet
    // start or channel count leaves it untouched.
    if (totals) *totals = s.totals;
    return sound;
}

bool OggVorbisSetupsAreSound(const uint8_t* bytes, size_t size, VorbisChainTotals* totals) {
    OggWalk walk;
    WalkOggPages(bytes, size, [&walk](ogg_page& page) {
        walk.Take(page);
        return walk.sound;
    });
    if (totals) *totals = walk.totals;
    // A later link whose headers never end: the library leaks what it read of the chain when it
    // meets one, so it is refused here. A first link cut short is the library's to refuse.
    return walk.sound && (walk.streams.empty() || walk.totals.links <= 1);
}

bool OggLinksAreWithinBound(const uint8_t* bytes, size_t size) {
    int64_t links = 0;
    // Only pages that begin a stream are counted, and the 257th makes the callback return false.
    WalkOggPages(bytes, size, [&links](ogg_page& page) { return !ogg_page_bos(&page) || ++links <= kMaxOggLinks; });
    return links <= kMaxOggLinks;
}
