#pragma once
// Where a library reads a file: bytes held in memory, or a descriptor read at offsets. Every
// library's read, seek and tell go through one cursor over it. A descriptor is read through a
// window, as FluidSynth reads a font's records a field at a time.
#include <cstddef>
#include <cstdint>
#include <vector>

// The one read of a descriptor at an offset: up to `count` bytes at `offset` into `out`, read
// again after a signal and after a short read. The count read, short only at the file's end or
// on a failed read; -1 when the first read failed.
int64_t ReadDescriptorAt(int fd, int64_t offset, void* out, size_t count);

class ByteSource {
public:
    // Over `size` bytes the caller keeps alive.
    ByteSource(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(static_cast<int64_t>(size)) {}
    // Over the file of `size` bytes open at `fd`, which the caller keeps open and shares with no
    // other reader.
    ByteSource(int fd, int64_t size) : fd_(fd), size_(size) {}

    int64_t size() const { return size_; }
    // `count` bytes at `offset` into `out`; false when they are not all there.
    bool ReadAt(int64_t offset, void* out, size_t count);
    // Up to `count` bytes from the position on; the count read, short only at the end or on a
    // failed read.
    size_t Read(void* out, size_t count);
    // Moves the position as fseek does; false, leaving it, when the result lies outside.
    bool Seek(int64_t offset, int whence);
    int64_t position() const { return position_; }

private:
    static constexpr int64_t kWindowBytes = 64 * 1024;

    const uint8_t* bytes_ = nullptr;
    int fd_ = -1;
    int64_t size_ = 0;
    int64_t position_ = 0;
    std::vector<uint8_t> window_;
    int64_t windowStart_ = 0;
    int64_t windowLength_ = 0;
};
