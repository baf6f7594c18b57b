#pragma once
// The download service: one HTTP request at a time for the network command. Until the worker
// thread exists the service keeps what it was asked and lets each request fail at the next poll,
// so that a waiting context goes on and the failure is reported.
#include <array>
#include <cstdint>
#include <string>

struct DownloadRequest {
    std::string url;
    std::string target;            // path below the game folder
    uint8_t modeBit = 0;
    int32_t destination = 0;       // variable that receives a downloaded text; 0 or less none
    int32_t* wait = nullptr;       // the download wait of the context that waits for the end
    uint8_t post = 0;
    std::string postBody;
    uint8_t receivedText = 1;      // 1: the received text is converted from the game's code page
    // Execution point that the request's reports name.
    int32_t eventId = -1;
    int32_t commonId = -1;
    int32_t mapId = -1;
};

// The current or last request.
extern DownloadRequest g_DownloadRequest;
// Progress as system values 43-48 read it: bytes received, expected size, speed, connection
// time, remaining time, state (-1 failed, 0 running, 1 finished).
extern std::array<int32_t, 6> g_DownloadProgress;
// Status code of the last response, -1 before one arrives.
extern int32_t g_DownloadStatusCode;

// False while an earlier download still runs (nothing changes). Otherwise takes the request
// (its execution point as set in g_DownloadRequest), becomes busy and sets `wait` to 1.
bool StartDownload(const std::string& url, const std::string& target, uint8_t modeBit, int32_t destination,
                   int32_t* wait, uint8_t post, const std::string& postBody, uint8_t receivedText);
bool IsDownloadBusy();
// Stops a running download and removes its temporary file; nothing when none runs.
void AbortDownload();
// Once per frame on the main thread: publishes the download's progress and hands a finished
// download's result to the game.
void PollDownload();
