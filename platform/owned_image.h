#pragma once
// An image handle that its holder owns alone: the image is deleted with the holder, a copy of
// the holder starts without one, and an assignment deletes the target's own image first. A move
// hands the image over.
#include <utility>

#include "platform/graphics.h"

class OwnedImage {
public:
    OwnedImage() = default;
    OwnedImage(const OwnedImage&) {}
    OwnedImage(OwnedImage&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    OwnedImage& operator=(const OwnedImage& other) {
        if (this != &other) Reset();
        return *this;
    }
    OwnedImage& operator=(OwnedImage&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.handle_, -1));
        return *this;
    }
    ~OwnedImage() { Reset(); }

    // The handle, -1 while there is no image.
    operator int() const { return handle_; }
    // Deletes the image held so far and takes `handle` (-1: none).
    void Reset(int handle = -1) {
        if (handle_ != -1) DeleteImage(handle_);
        handle_ = handle;
    }
    bool operator==(const OwnedImage&) const = default;

private:
    int handle_ = -1;
};
