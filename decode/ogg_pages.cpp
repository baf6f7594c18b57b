#include "decode/ogg_pages.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes handed to the Ogg reader at a time.
constexpr size_t kFeed = 64 * 1024;

}  // namespace

OggPageReader::OggPageReader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) { ogg_sync_init(&sync_); }

OggPageReader::~OggPageReader() { ogg_sync_clear(&sync_); }

bool OggPageReader::Next(ogg_page& page) {
    for (;;) {
        const int r = ogg_sync_pageout(&sync_, &page);
        if (r > 0) return true;
        if (r < 0) continue;  // bytes skipped to the next page
        if (at_ >= size_) return false;
        const size_t n = std::min(kFeed, size_ - at_);
        char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(n));
        if (!buffer) return false;  // no memory for the reader's buffer
        std::memcpy(buffer, bytes_ + at_, n);
        ogg_sync_wrote(&sync_, static_cast<long>(n));
        at_ += n;
    }
}
