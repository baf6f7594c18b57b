#pragma once
// The shared memory through which the decoder hands over what it decoded: a memfd the player
// makes and sizes, the decoder writes at its start and the player maps. A small arena stays
// mapped from one picture to the next; the pixels of a larger one are taken out a piece at a
// time, each piece given back to the system once copied, so they are held twice only a piece at
// a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class DecoderArena {
public:
    DecoderArena();
    ~DecoderArena();
    DecoderArena(const DecoderArena&) = delete;
    DecoderArena& operator=(const DecoderArena&) = delete;

    bool Ready() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    uint64_t Size() const { return size_; }
    // Room for `bytes`; false when the system has none.
    bool Hold(uint64_t bytes);
    // Appends the first `bytes` of the arena to `pixels` (reserved by the caller), and gives
    // the room of a large arena back. False when they cannot be read, or when `stop`, asked
    // before each piece of a large arena, says the copy is no longer wanted.
    bool CopyOut(uint64_t bytes, std::vector<uint32_t>& pixels, const std::function<bool()>& stop = {});
    // The arena's first `bytes` as the player sees them, for a small arena kept between requests
    // (sound blocks, MIDI's rendered frames); null when it is larger or cannot be mapped.
    const void* Mapped(uint64_t bytes);

private:
    void Unmap();

    int fd_ = -1;
    uint64_t size_ = 0;
    void* mapped_ = nullptr;  // the whole arena while it is at most kKeptBytes, else nullptr
};
