#pragma once
// The download service of the network command: one HTTP or HTTPS request at a time on a worker
// thread, polled once per frame on the main thread, which alone touches the game. Everything here
// runs on the main thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/download_job.h"

// A worker thread with the job it runs. Dropping or replacing it cancels the job and joins the
// thread, so no worker outlives its record.
class DownloadWorker {
public:
    DownloadWorker() = default;
    DownloadWorker(DownloadWorker&& other) noexcept = default;
    DownloadWorker& operator=(DownloadWorker&& other) noexcept;
    ~DownloadWorker() { Stop(); }

    // False when the thread could not be started.
    bool Start(std::shared_ptr<DownloadJob> job);
    bool Running() const { return job_ != nullptr; }
    bool Ended() const { return job_ != nullptr && job_->ended.load(); }
    DownloadJob* job() const { return job_.get(); }
    // Cancels the job and waits up to `milliseconds` for the thread; true (joined) when it ended.
    bool CancelAndWait(int milliseconds);
    // Joins an ended thread and hands its job over.
    std::shared_ptr<DownloadJob> Finish();
    void Stop();

private:
    std::thread thread_;
    std::shared_ptr<DownloadJob> job_;
};

struct DownloadRequest {
    uint8_t busy = 0;
    uint8_t isPost = 0;
    std::string fileName;
    uint8_t stringOnly = 0;
    int32_t result = -1;
    int32_t bytesReceived = 0;
    int32_t totalBytes = 0;
    uint8_t totalKnown = 0;  // the answer gave its length (which may equal the cap)
    int32_t bytesPerSecond = 0;
    int32_t startTime = 0;
    int32_t elapsedSeconds = 0;
    int32_t remainingSeconds = 0;
    int32_t targetVariable = 0;  // string variable that receives the text; 0 or less none
    std::string url;
    int32_t* callerBusyFlag = nullptr;  // the download wait of the waiting context
    std::array<int32_t, 7> requestSeconds{-100, -100, -100, -100, -100, -100, -100};
    std::string postBody;
    uint8_t convertFromCodePage = 0;
    const char* codePageLocale = nullptr;  // the game's code page when the request started
    uint8_t isLocal = 0;
    // Execution point of the calling context, set by the command just before StartDownload.
    int32_t eventId = -1, commonEventId = -1, mapId = -1;
    std::string targetPathArgument;
    // What system values 43-48 read: bytes received, total (-1 unknown), bytes per second,
    // elapsed seconds, remaining seconds, result (-1 idle or failed, 0 running, 1 finished).
    std::array<int32_t, 6> published{};
    int32_t statusCode = -1;  // system value 51: status of the last answer
    DownloadWorker worker;
    // A cancelled worker that did not end within the abort's wait: no new request starts until
    // it has ended.
    DownloadWorker lingering;
};

extern DownloadRequest g_DownloadRequest;

// False only while a request runs (nothing changes; the caller reports it). Otherwise true,
// whether the request was started or refused with its report.
bool StartDownload(const std::string& url, const std::string& targetPath, uint8_t stringOnly, int32_t targetVariable,
                   int32_t* callerBusyFlag, uint8_t isPost, const std::string& postBody, uint8_t convertFromCodePage);
// Shows the error box when a line has text, then ends the request.
void ReportDownloadError(const std::string& line1, const std::string& line2, const std::string& line3);
bool IsDownloadBusy();
// Once per frame: publishes the progress and takes an ended request over.
void PollDownload();
// Cancels a running transfer and waits up to 300 ms for its worker; nothing when none runs.
void AbortDownload();
// At the end of the program or a return to the title: aborts, then waits for every worker.
void EndDownloads();
