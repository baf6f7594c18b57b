#include "platform/decoded_memory.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace {

// process-wide: every holder of decoded data charges this one figure; atomic, as a sound's data
// may be let go on the mixer's thread. Releasers are registered and run on the game's thread.
std::atomic<size_t> g_HeldBytes = 0;
std::vector<DecodedMemoryReleaser> g_Releasers;

void ReleaseUnshown() {
    for (DecodedMemoryReleaser release : g_Releasers) release();
}

}  // namespace

size_t ImageMemoryBytes(int width, int height) {
    return static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) * 4;
}

size_t DecodedMemoryHeld() { return g_HeldBytes; }

size_t DecodedMemoryRoom() {
    const size_t held = g_HeldBytes;
    return held < kMaxDecodedBytes ? kMaxDecodedBytes - held : 0;
}

void AddDecodedMemoryReleaser(DecodedMemoryReleaser releaser) {
    if (std::find(g_Releasers.begin(), g_Releasers.end(), releaser) == g_Releasers.end())
        g_Releasers.push_back(releaser);
}

size_t DecodedByteRoom(size_t bound) {
    if (DecodedMemoryRoom() < bound) ReleaseUnshown();
    return std::min(DecodedMemoryRoom(), bound);
}

int64_t DecodedPixelRoom(int64_t bound) {
    const size_t boundBytes = static_cast<size_t>(std::max<int64_t>(bound, 0)) * 4;
    return static_cast<int64_t>(DecodedByteRoom(boundBytes) / 4);
}

DecodedCharge::DecodedCharge(DecodedCharge&& other) noexcept : bytes_(std::exchange(other.bytes_, 0)) {}

DecodedCharge& DecodedCharge::operator=(DecodedCharge&& other) noexcept {
    if (this != &other) {
        Set(0);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

DecodedCharge::~DecodedCharge() { Set(0); }

bool DecodedCharge::Take(size_t bytes) {
    if (bytes > DecodedMemoryRoom()) return false;
    g_HeldBytes += bytes;
    bytes_ += bytes;
    return true;
}

void DecodedCharge::Set(size_t bytes) {
    // Unsigned sums wrap, so a smaller figure subtracts.
    g_HeldBytes += bytes - bytes_;
    bytes_ = bytes;
}
