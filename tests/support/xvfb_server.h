#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/hang_guard.h"

// How a windowed run in a child process ended.
struct WindowedRun {
    bool passed = false;  // it ended on its own with every check passing
    std::string report;   // the failed checks, then how the child ended when it did not pass
};

// A private Xvfb on the first free display with one screen of `width` x `height` at 24 bits,
// its frame buffer kept as an XWD file in `frameBufferFolder` when one is given. Stopped with
// SIGTERM and waited for by the destructor; it also stops when the test process dies.
class XvfbServer {
public:
    XvfbServer(int width, int height, const std::filesystem::path& frameBufferFolder = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Whether an Xvfb program is on PATH; tests skip only when it is not.
    static bool Installed();

    // ":N" once the server listens; empty when it did not start.
    const std::string& display() const { return display_; }

    // The screen's pixels as 0xRRGGBB read from the frame-buffer file; empty without a folder or
    // when the file does not hold a screen of this size.
    std::vector<uint32_t> ScreenPixels() const;

    // In a windowed run: the screen once the server has handled everything the game window sent
    // (a round trip on its connection), so a frame presented before is on it whatever the load.
    std::vector<uint32_t> ShownPixels() const;

    // Runs `body` in a forked child showing its windows on this server (DISPLAY and SDL's x11
    // driver). The X and GL libraries keep allocations for the life of a process, so the child
    // leaves with _exit and no leak check runs on them; its failed checks come back on a pipe.
    // A child still running after `timeoutSeconds` (never less than kHangGuardSeconds) is killed
    // and reported as a timeout.
    WindowedRun RunWindowed(const std::function<void()>& body, int timeoutSeconds = kHangGuardSeconds) const;

private:
    int width_ = 0, height_ = 0;
    std::filesystem::path frameBufferFolder_;
    pid_t pid_ = -1;
    std::string display_;
};
