#pragma once
// Our own read of Vorbis setup headers, before libvorbis sees them. libvorbis builds each
// codebook's decode table with a stack array of one pointer per entry, and keeps several arrays
// of that length per book: a book of millions of entries overruns the stack (a crash), and many
// large books take gigabytes. So the books are bounded well above what any encoder writes.
#include <cstddef>
#include <cstdint>

// Far above libvorbisenc's largest books at any quality, rate and channel count: 6,561 entries
// of dimension 8 in one book; 49 books of 19,413 entries and 87,952 values in all.
constexpr int64_t kMaxVorbisBookEntries = 1 << 16;
constexpr int64_t kMaxVorbisBookValues = 1 << 18;  // entries x dimensions of one book
constexpr int64_t kMaxVorbisSetupEntries = 1 << 19;
constexpr int64_t kMaxVorbisSetupValues = 1 << 20;
// A chain of links is bounded as a whole: the library keeps every link's setup and builds each
// link's books again as decoding reaches it, so the cost is the sum over the links. An encoder's
// setup holds at most about 20,000 entries and 90,000 values: the sums allow a hundred such links.
constexpr int64_t kMaxOggLinks = 256;  // streams begun in one file, of any codec
constexpr int64_t kMaxVorbisChainEntries = 1 << 21;
constexpr int64_t kMaxVorbisChainValues = 1 << 23;
// The comment headers of all links together (each is kept whole by the library).
constexpr int64_t kMaxVorbisCommentBytes = int64_t{16} << 20;

struct VorbisSetupTotals {
    int books = 0;
    int64_t entries = 0;
    int64_t values = 0;  // entries x dimensions, summed
    int64_t largestBook = 0;
    int64_t largestValues = 0;
};

// Whether `setup` (the third header packet) is whole and within the bounds, for a stream of
// `channels` channels. `totals` gets what was read (for measurements and the fuzz target).
bool VorbisSetupIsSound(const uint8_t* setup, size_t size, int channels, VorbisSetupTotals* totals = nullptr);
// What a whole Ogg file's Vorbis streams hold together.
struct VorbisChainTotals {
    int64_t links = 0;  // streams begun, one after another or side by side
    int64_t entries = 0;
    int64_t values = 0;
    int64_t commentBytes = 0;
};
// Whether every Vorbis stream of the Ogg file in `bytes` (each link of a chain, each stream
// beside another) has a sound setup header, and the streams together stay within the chain's
// bounds; a stream whose headers are incomplete is left to libvorbis, which refuses it itself.
bool OggVorbisSetupsAreSound(const uint8_t* bytes, size_t size, VorbisChainTotals* totals = nullptr);
// Whether the Ogg file in `bytes` begins at most kMaxOggLinks streams (the Opus library keeps
// and searches out every link of a chain as it opens the file).
bool OggLinksAreWithinBound(const uint8_t* bytes, size_t size);
