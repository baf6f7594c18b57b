#pragma once
// Inside the platform layer only: a descriptor closed when it goes out of scope.
#include <unistd.h>

struct OwnedFd {
    int fd = -1;
    explicit OwnedFd(int value) : fd(value) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd() { Reset(-1); }
    void Reset(int value) {
        if (fd >= 0) ::close(fd);
        fd = value;
    }
};
