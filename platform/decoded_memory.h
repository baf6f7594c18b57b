#pragma once
// One ledger of what the player holds decoded: pictures with their records and filtered copies,
// chips, tilesets, system graphics, inline images, movie frames and held sounds. A holder asks
// the decoder to stay within the room left (checked on the file's header, before any pixel or
// sample is made), charges what it got and gives it back when it lets the decoded data go.
#include <cstddef>
#include <cstdint>

// What the player holds decoded at once. Its own peak stays under 1 GB whatever a game ships: a
// plain game's 73 MB, this, and what one decode needs beside the pixels it makes (a JPEG's
// coefficients, at most 256 MiB; the file's bytes while they are decoded). Far above what a real
// game holds: a hundred full 1280 x 720 pictures take 352 MiB.
constexpr size_t kMaxDecodedBytes = size_t{512} << 20;

// The bytes of an image's pixels.
size_t ImageMemoryBytes(int width, int height);

// Bytes held now under the ledger, and those still free under the ceiling.
size_t DecodedMemoryHeld();
size_t DecodedMemoryRoom();

// Something held that can be read again when it is shown again: lets go of what no one shows
// now and returns whether it let go of anything.
using DecodedMemoryReleaser = bool (*)();
// Registered once; later registrations of the same releaser are ignored.
void AddDecodedMemoryReleaser(DecodedMemoryReleaser releaser);

// The pixels the next decode may make, at most `bound` (the loader's own bound a file). When the
// room is short of `bound`, what no one shows is let go first, so a new image is refused only
// for what is shown.
int64_t DecodedPixelRoom(int64_t bound);
// The bytes the next decode may make, at most `bound`, letting go first as above.
size_t DecodedByteRoom(size_t bound);

// One holder's share of the ledger, given back when it is destroyed (on any thread). Move-only.
class DecodedCharge {
public:
    DecodedCharge() = default;
    DecodedCharge(DecodedCharge&& other) noexcept;
    DecodedCharge& operator=(DecodedCharge&& other) noexcept;
    DecodedCharge(const DecodedCharge&) = delete;
    DecodedCharge& operator=(const DecodedCharge&) = delete;
    ~DecodedCharge();

    // Takes `bytes` more when they fit under the ceiling; otherwise false, taking nothing.
    bool Take(size_t bytes);
    // Holds exactly `bytes`, fitting or not: a count of what is held already.
    void Set(size_t bytes);
    size_t bytes() const { return bytes_; }

private:
    size_t bytes_ = 0;
};
