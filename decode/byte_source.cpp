/*
 * Copies byte ranges out of memory or out of a descriptor. ReadAt checks a range against the size
 * and copies it; Read and Seek add a position that stays between 0 and the size. Short descriptor
 * reads come from a 64 KiB window, refilled from the wanted offset on a miss, so a run of small
 * forward reads costs few system calls.
 */
#include "decode/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

bool ReadWhole(int fd, uint8_t* out, size_t count, int64_t offset) {
    return ReadDescriptorAt(fd, offset, out, count) == static_cast<int64_t>(count);
}

}  // namespace

int64_t ReadDescriptorAt(int fd, int64_t offset, void* out, size_t count) {
    auto* to = static_cast<uint8_t*>(out);
    size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, to + done, count - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && done == 0) return -1;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

bool ByteSource::ReadAt(int64_t offset, void* out, size_t count) {
    // Subtracting from size_ instead of adding count to offset cannot overflow. An offset equal to
    // size_ passes only with a count of 0.
    if (offset < 0 || offset > size_ || count > static_cast<uint64_t>(size_ - offset)) return false;
    auto* to = static_cast<uint8_t*>(out);
    if (bytes_) {
        std::copy_n(bytes_ + offset, count, to);
        return true;
    }
    if (static_cast<int64_t>(count) >= kWindowBytes) return ReadWhole(fd_, to, count, offset);
    if (offset < windowStart_ || offset + static_cast<int64_t>(count) > windowStart_ + windowLength_) {
        const int64_t length = std::min(kWindowBytes, size_ - offset);
        window_.resize(kWindowBytes);
        // Emptied first: a failed refill may have overwritten part of the buffer, and the old
        // range must not match it afterwards.
        windowLength_ = 0;
        if (!ReadWhole(fd_, window_.data(), static_cast<size_t>(length), offset)) return false;
        windowStart_ = offset;
        windowLength_ = length;
    }
    std::copy_n(window_.data() + (offset - windowStart_), count, to);
    return true;
}

size_t ByteSource::Read(void* out, size_t count) {
    const size_t n = std::min<uint64_t>(count, static_cast<uint64_t>(size_ - position_));
    if (!ReadAt(position_, out, n)) return 0;
    position_ += static_cast<int64_t>(n);
    return n;
}

bool ByteSource::Seek(int64_t offset, int whence) {
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position_ : whence == SEEK_END ? size_ : -1;
    // With size 100 and position 90, SEEK_CUR takes offsets from -90 to 10. An unknown whence has
    // base -1 and fails here.
    if (base < 0 || offset < -base || offset > size_ - base) return false;
    position_ = base + offset;
    return true;
}
