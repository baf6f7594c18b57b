#pragma once
// The pages of an Ogg file held in memory, in order, through libogg: the one walk of Ogg pages
// that every reader of one (sound checks, movies) goes through.
#include <cstddef>
#include <cstdint>

#include <ogg/ogg.h>

class OggPageReader {
public:
    OggPageReader(const uint8_t* bytes, size_t size);
    ~OggPageReader();
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next whole page (bytes between pages are passed over); false at the end of the bytes.
    bool Next(ogg_page& page);

private:
    ogg_sync_state sync_;
    const uint8_t* bytes_;
    size_t size_;
    size_t at_ = 0;
};

// Hands each page of the Ogg file in `bytes` to `take` until it returns false.
template <typename Take>
void WalkOggPages(const uint8_t* bytes, size_t size, Take take) {
    OggPageReader reader(bytes, size);
    for (ogg_page page; reader.Next(page) && take(page);) {}
}
