#include "save/save_writer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/file_layer.h"
#include "platform/window.h"
#include "core/path_utils.h"
#include "save/save_manager.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SaveWrite {
    SaveWriteMode mode;
    std::string fullPath;
    // The file the path resolves to, as the write will find it (a run of "/" one), in any letter
    // case: a part not on disk yet keeps the spelling given.
    std::string key;
    std::vector<uint8_t> image;
};

struct FailedWrite {
    SaveWriteMode mode;
    std::string fullPath;
    PathRefusal why;
};

// Written files' buffers kept for the next files' bytes, up to this many bytes in all.
constexpr size_t kMaxSpareBytes = kSaveQueueByteBound;
// How often a wait on the disk lets the window answer (redraw, take a close).
constexpr std::chrono::milliseconds kAnswerInterval{50};

class SaveWriter {
public:
    ~SaveWriter() { Stop(false); }

    void Queue(SaveWrite write) {
        std::unique_lock<std::mutex> lock(mutex_);
        const size_t bytes = write.image.size();
        for (;;) {
            // A file still waiting is written once, with its latest bytes, where it stands: the
            // last image handed over is the one on disk, whatever spelling named it.
            auto queued = std::find_if(queue_.begin(), queue_.end(),
                                       [&](const SaveWrite& other) { return other.key == write.key; });
            const size_t others = heldBytes_ - (queued == queue_.end() ? 0 : queued->image.size());
            // Past the bounds the frame waits for the disk; a file larger than the byte bound
            // waits until it is the only one.
            const bool bytesFit = others == 0 || others + bytes <= kSaveQueueByteBound;
            if (bytesFit && (queued != queue_.end() || queue_.size() < FileBound())) {
                heldBytes_ = others + bytes;
                if (queued == queue_.end()) {
                    queue_.push_back(std::move(write));
                } else {
                    queued->mode = write.mode;
                    std::swap(queued->image, write.image);
                    KeepSpare(std::move(write.image));
                }
                break;
            }
            WaitAnswering(lock, true);
        }
        StartThread();
        lock.unlock();
        wake_.notify_all();
    }

    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!queue_.empty() || writing_) WaitAnswering(lock, true);
    }

    // Writes what is queued and ends the thread; a later write starts a new one. Once exit() has
    // begun the window must not answer: the exit may be the display's loss, and handling the
    // window's events would go back into the lost connection (or run game callbacks).
    void Stop(bool answerWindow) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!queue_.empty() || writing_) WaitAnswering(lock, answerWindow);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = false;
    }

    std::vector<uint8_t> TakeSpare() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spares_.empty()) return {};
        std::vector<uint8_t> spare = std::move(spares_.back());
        spares_.pop_back();
        spareBytes_ -= spare.capacity();
        return spare;
    }

    size_t Room() {
        std::lock_guard<std::mutex> lock(mutex_);
        return FileBound() - std::min(queue_.size(), FileBound());
    }

    std::vector<std::string> Paths() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> paths;
        if (writing_) paths.push_back(writingPath_);
        for (const SaveWrite& write : queue_) paths.push_back(write.fullPath);
        return paths;
    }

    std::vector<FailedWrite> TakeFailures() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(failures_, {});
    }

private:
    void StartThread();

    // With the lock held: how many files may wait besides the write under way.
    size_t FileBound() const {
        Clock::duration perFile = lastWriteTime_;
        if (writing_) perFile = std::max(perFile, Clock::now() - writeStart_);
        perFile = std::max<Clock::duration>(perFile, std::chrono::microseconds(1));
        const auto files =
            static_cast<size_t>(std::chrono::duration_cast<Clock::duration>(kSaveQueueDiskTime) / perFile);
        return std::clamp<size_t>(files, 1, kSaveQueueMostFiles);
    }

    // Waits a while for the writer with the lock held, then, with `answerWindow`, lets the window
    // answer unlocked (on the thread that owns it; elsewhere it only waits).
    void WaitAnswering(std::unique_lock<std::mutex>& lock, bool answerWindow) {
        done_.wait_for(lock, kAnswerInterval);
        if (!answerWindow) return;
        lock.unlock();
        ProcessMessagesIfDue(static_cast<int>(kAnswerInterval.count()));
        lock.lock();
    }

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            SaveWrite write = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            writingPath_ = write.fullPath;
            writeStart_ = Clock::now();
            lock.unlock();
            const PathRefusal why = PutSaveImage(write.fullPath, write.image);
            lock.lock();
            writing_ = false;
            // A refusal (no access, a full disk) comes in microseconds and says nothing of the disk.
            if (!why) lastWriteTime_ = Clock::now() - writeStart_;
            heldBytes_ -= write.image.size();
            if (why) failures_.push_back({write.mode, std::move(write.fullPath), why});
            KeepSpare(std::move(write.image));
            done_.notify_all();
        }
    }

    // With the lock held.
    void KeepSpare(std::vector<uint8_t> image) {
        if (image.capacity() == 0 || spareBytes_ + image.capacity() > kMaxSpareBytes) return;
        spareBytes_ += image.capacity();
        image.clear();
        spares_.push_back(std::move(image));
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<SaveWrite> queue_;
    size_t heldBytes_ = 0;  // the bytes of the queue and of the write under way
    std::vector<FailedWrite> failures_;
    std::vector<std::vector<uint8_t>> spares_;
    size_t spareBytes_ = 0;
    bool writing_ = false;
    std::string writingPath_;  // the file of the write under way
    Clock::time_point writeStart_{};
    // Until a write is timed, as if each took long enough for kSaveQueueUntimedFiles.
    Clock::duration lastWriteTime_ = kSaveQueueDiskTime / kSaveQueueUntimedFiles;
    bool stopping_ = false;
    std::thread thread_;  // started and joined by the game thread only
};

// process-wide: writes outlive the game that asked for them; a reset waits for them.
SaveWriter g_saveWriter;

void SaveWriter::StartThread() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
    // An end of the process that bypassed FinishSaveWrites (a library calling exit()) still
    // writes what was queued, before the destructors of the globals the writes use, and
    // reports what it could not write where a box can no longer be shown.
    static const bool watching = std::atexit([] {
                                     g_saveWriter.Stop(false);
                                     for (const FailedWrite& failure : g_saveWriter.TakeFailures()) {
                                         LogSaveWriteFailure(failure.mode, failure.fullPath, failure.why);
                                     }
                                 }) == 0;
    (void)watching;
}

}  // namespace

void QueueSaveWrite(SaveWriteMode mode, const std::string& fullPath, std::vector<uint8_t> image) {
    g_saveWriter.Queue(SaveWrite{mode, fullPath, SaveKeyOf(ResolveGamePath(fullPath)), std::move(image)});
}

size_t SaveQueueRoom() { return g_saveWriter.Room(); }

std::vector<std::string> QueuedSaveWritePaths() { return g_saveWriter.Paths(); }

std::vector<uint8_t> TakeSpareSaveBuffer() { return g_saveWriter.TakeSpare(); }

void WaitForSaveWrites() {
    g_saveWriter.Wait();
    ReportFailedSaveWrites();
}

void FinishSaveWrites() {
    g_saveWriter.Stop(true);
    ReportFailedSaveWrites();
}

void ReportFailedSaveWrites() {
    // The slots keep their records and flags: the cache still holds every value written.
    for (const FailedWrite& failure : g_saveWriter.TakeFailures()) {
        ReportSaveWriteFailure(failure.mode, failure.fullPath, failure.why);
    }
}
