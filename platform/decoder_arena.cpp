/*
 * Keeps one memory file that grows on request and reads it back in one of two ways, chosen by its
 * current size. Up to 16 MiB it is mapped whole once and that mapping serves later reads; beyond
 * that, CopyOut moves a temporary window over it and then shrinks the file. Hold must come before
 * a read, because both readers refuse more bytes than the size it recorded.
 */
#include "platform/decoder_arena.h"

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// An arena of at most this size stays, mapped, between pictures: most of a game's pictures fit.
constexpr uint64_t kKeptBytes = uint64_t{16} << 20;
// A larger one is read through a window of this size.
constexpr uint64_t kPieceBytes = uint64_t{16} << 20;
}  // namespace

DecoderArena::DecoderArena() { fd_ = memfd_create("zant-decoder-arena", MFD_CLOEXEC); }

DecoderArena::~DecoderArena() {
    Unmap();
    if (fd_ >= 0) close(fd_);
}

void DecoderArena::Unmap() {
    if (mapped_) munmap(mapped_, size_);
    mapped_ = nullptr;
}

bool DecoderArena::Hold(uint64_t bytes) {
    if (fd_ < 0) return false;
    if (bytes <= size_) return true;
    // Unmapped before size_ changes, since munmap needs the length the mapping was made with. A
    // pointer got from Mapped is dead after this.
    Unmap();
    if (ftruncate(fd_, static_cast<off_t>(bytes)) != 0) {
        size_ = 0;
        ftruncate(fd_, 0);
        return false;
    }
    size_ = bytes;
    return true;
}

const void* DecoderArena::Mapped(uint64_t bytes) {
    if (bytes > size_ || size_ > kKeptBytes) return nullptr;
    if (!mapped_) {
        void* at = mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd_, 0);
        if (at == MAP_FAILED) return nullptr;
        mapped_ = at;
    }
    return mapped_;
}

bool DecoderArena::CopyOut(uint64_t bytes, std::vector<uint32_t>& pixels, const std::function<bool()>& stop) {
    if (bytes > size_ || bytes % 4 != 0) return false;
    // The arena's size decides, not `bytes`: a small picture in an arena still large takes the
    // window path, which also shrinks it.
    if (size_ <= kKeptBytes) {
        const auto* from = static_cast<const uint32_t*>(Mapped(bytes));
        if (!from) return false;
        pixels.insert(pixels.end(), from, from + bytes / 4);
        return true;
    }
    bool copied = true;
    for (uint64_t done = 0; done < bytes; done += kPieceBytes) {
        if (stop && stop()) {
            copied = false;
            break;
        }
        // For 24,000,000 bytes the pieces are 16,777,216 and 7,222,784. Offsets stay multiples of
        // 16 MiB, so they meet mmap's page alignment.
        const uint64_t piece = std::min(kPieceBytes, bytes - done);
        void* at = mmap(nullptr, piece, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(done));
        if (at == MAP_FAILED) return false;
        const auto* from = static_cast<const uint32_t*>(at);
        pixels.insert(pixels.end(), from, from + piece / 4);
        munmap(at, piece);
        // The hole frees the copied pages but keeps the file's length, so the offsets of later
        // pieces still hold.
        fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(done), static_cast<off_t>(piece));
    }
    // Back to the size kept between pictures, a copy stopped halfway as well.
    size_ = ftruncate(fd_, static_cast<off_t>(kKeptBytes)) == 0 ? kKeptBytes : size_;
    return copied;
}
