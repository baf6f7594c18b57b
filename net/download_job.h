#pragma once
// One accepted download as its worker thread sees it: what the main thread fixed before the
// start, the progress the worker publishes while it runs, and the outcome it leaves for the poll.
// The worker keeps raw bytes only; text conversion and text codes are the poll's work.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/http.h"

// Largest body kept; also the total that stands for "no length announced".
constexpr int32_t kDownloadSizeCap = 100000000;
// Requests made within this many seconds make the next one wait: a game cannot hammer a server.
constexpr int kRecentRequestSeconds = 30;

// The received body, grown as bytes arrive and never past the cap.
class DownloadBody {
public:
    // An announced length above the cap refuses the body at once; a known length is reserved.
    // False also when memory for it is short.
    bool Expect(int64_t announcedLength);
    // False once the body would pass the cap, or memory to grow it is short.
    bool Append(const char* bytes, size_t size);
    const std::string& bytes() const { return bytes_; }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

struct DownloadJob {
    // Fixed by StartDownload before the worker starts.
    HttpRequest http;
    uint8_t stringOnly = 0;
    uint8_t keepText = 0;  // the body is kept for a target variable
    uint8_t isLocal = 0;
    std::string gameFolder;  // absolute, ending in "/"
    std::string targetPath;  // relative to the game folder, "\" read as "/"
    std::string fileName;    // from the URL; names the file of a folder target
    int32_t startTime = 0;
    std::array<int32_t, 7> requestSeconds{};

    // Written by the worker while it runs, read by the poll at any time.
    std::atomic<int32_t> bytesReceived{0}, totalBytes{0}, bytesPerSecond{0}, elapsedSeconds{0}, remainingSeconds{0},
        result{0}, statusCode{-1};
    // The answer gave its length: `totalBytes` is that length, even one equal to the cap.
    std::atomic<bool> totalKnown{false};
    // Set by an abort; the worker then stops and writes nothing more.
    std::atomic<bool> cancel{false};
    // Set by the worker as its last act; what follows is the poll's to read.
    std::atomic<bool> ended{false};

    DownloadBody body;  // kept only when keepText
    std::string errorLine1, errorLine2;
};

// The worker's whole run; ends with `result` 1 or -1, or untouched (0) after a cancel.
void RunDownload(DownloadJob& job);
