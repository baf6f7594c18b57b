#include "net/download_job.h"

#include <algorithm>
#include <new>

#include "platform/clock.h"
#include "platform/file_layer.h"
#include "platform/log.h"
#include "core/file_utils.h"
#include "core/string_utils.h"

namespace {

constexpr int kWaitBeforeBodyMs = 500;
constexpr int kWaitAfterBodyMs = 900;
constexpr int kWaitStepMs = 10;

// Waits in short steps so that an abort is seen at once; false when cancelled.
bool WaitUnlessCancelled(const DownloadJob& job, int milliseconds) {
    const int end = GetMilliseconds() + milliseconds;
    while (!job.cancel.load()) {
        const int left = end - GetMilliseconds();
        if (left <= 0) return true;
        WaitMilliseconds(std::min(left, kWaitStepMs));
    }
    return false;
}

// The pause after the body that keeps a game from hammering a server: longer the more requests
// it made within the last 30 seconds (slot 3 is not counted).
int WaitAfterBody(const DownloadJob& job) {
    const int now = GetMilliseconds() / 1000;
    static constexpr std::array<int, 7> kSlotWaits = {0, 100, 100, 0, 300, 400, 500};
    int wait = kWaitAfterBodyMs;
    for (size_t slot = 1; slot < kSlotWaits.size(); ++slot) {
        if (kSlotWaits[slot] > 0 && job.requestSeconds[slot] >= now - kRecentRequestSeconds) wait += kSlotWaits[slot];
    }
    return wait;
}

void UpdateProgress(DownloadJob& job, int32_t received) {
    const int32_t elapsed = (GetMilliseconds() - job.startTime) / 1000;
    const int32_t perSecond = received / std::max(elapsed, 1);
    const int32_t total = job.totalBytes.load();
    job.bytesReceived = received;
    job.elapsedSeconds = elapsed;
    job.bytesPerSecond = perSecond;
    if (job.totalKnown.load()) job.remainingSeconds = (total - received) / std::max(perSecond, 1);
}

// The file a download writes: the target itself, or the URL's file name inside a target folder.
std::string TargetFilePath(const DownloadJob& job) {
    std::string path = job.gameFolder + job.targetPath;
    while (path.find("//") != std::string::npos) path = ReplaceAll(path, "//", "/");
    if (path.back() == '/') path += job.fileName;
    return path;
}

HttpReceiver ReceiverFor(DownloadJob& job) {
    HttpReceiver receiver;
    receiver.answer = [&job](int status, int64_t announced) {
        job.statusCode = status;
        if (status != 200 || !job.body.Expect(announced)) return false;
        job.totalBytes = announced < 0 ? kDownloadSizeCap : static_cast<int32_t>(announced);
        job.totalKnown = announced >= 0;
        job.bytesReceived = 0;
        return WaitUnlessCancelled(job, kWaitBeforeBodyMs);
    };
    receiver.body = [&job](const char* bytes, size_t size) {
        if (job.cancel.load() || !job.body.Append(bytes, size)) return false;
        UpdateProgress(job, static_cast<int32_t>(job.body.bytes().size()));
        return true;
    };
    return receiver;
}

void Fail(DownloadJob& job) {
    if (!job.cancel.load()) job.result = -1;
}

}  // namespace

bool DownloadBody::Expect(int64_t announcedLength) {
    bytes_.clear();
    if (announcedLength > kDownloadSizeCap) return false;
    try {
        if (announcedLength > 0) bytes_.reserve(static_cast<size_t>(announcedLength));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool DownloadBody::Append(const char* bytes, size_t size) {
    const size_t needed = bytes_.size() + size;
    if (needed > static_cast<size_t>(kDownloadSizeCap)) return false;
    // Grown by doubling but never past the cap, so that a body without a length costs at most
    // the cap plus one piece.
    if (needed > bytes_.capacity()) {
        // A fresh block of exactly this size: the string's own growth would round up past the cap.
        // Short of memory the download fails; on this thread the exception would end the player.
        std::string grown;
        try {
            grown.reserve(std::min(std::max(needed, bytes_.capacity() * 2), static_cast<size_t>(kDownloadSizeCap)));
        } catch (const std::bad_alloc&) {
            return false;
        }
        grown.append(bytes_);
        bytes_.swap(grown);
    }
    bytes_.append(bytes, size);
    return true;
}

void RunDownload(DownloadJob& job) {
    // Folders of the target are made first, as the games expect even when the request fails.
    if (job.targetPath.size() > 1) CreateFoldersForPath(job.targetPath, job.gameFolder);
    const HttpResult answer = RunHttpRequest(job.http, ReceiverFor(job), job.cancel);
    if (answer.status >= 0 && !job.cancel.load()) job.statusCode = answer.status;
    if (answer.outcome != HttpOutcome::Complete) {
        // The game only sees -1: the test-play log tells the author which server and why.
        if (answer.certificateRefused && !job.cancel.load()) {
            WriteLog("Download from " + answer.host + " refused, its certificate failed the check: " + answer.error +
                     "\n");
        }
        return Fail(job);
    }
    if (!job.isLocal && !WaitUnlessCancelled(job, WaitAfterBody(job))) return;
    if (!job.stringOnly) {
        const std::string path = TargetFilePath(job);
        if (job.cancel.load()) return;
        if (!WriteFileBytes(ResolveGamePath(path), job.body.bytes())) {
            job.errorLine1 =
                "[ダウンロード] ファイルがダウンロードできませんでした。以下のファイルが読み取り専用になっていないかご確認下さい。";
            job.errorLine2 = path;
            return Fail(job);
        }
    }
    if (!job.keepText) job.body.Take();
    if (!job.cancel.load()) job.result = 1;
}
