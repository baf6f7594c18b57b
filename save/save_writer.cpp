#include "save/save_writer.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "save/save_manager.h"
#include "save/save_state.h"

namespace {

struct SaveWrite {
    SaveWriteMode mode;
    std::string fullPath;
    std::vector<uint8_t> image;
};

struct FailedWrite {
    SaveWriteMode mode;
    std::string fullPath;
    int errorCode;
};

// Written files' buffers kept for the next files' bytes, up to this many bytes in all.
constexpr size_t kMaxSpareBytes = kSaveQueueByteBound;

size_t ChargeOf(const std::vector<uint8_t>& image) { return std::max(image.size(), kSaveWriteMinimumCharge); }

class SaveWriter {
public:
    ~SaveWriter() { Stop(); }

    void Queue(SaveWrite write) {
        std::unique_lock<std::mutex> lock(mutex_);
        const size_t charge = ChargeOf(write.image);
        for (;;) {
            // A file still waiting is written once, with its latest bytes, where it stands.
            auto queued = std::find_if(queue_.begin(), queue_.end(),
                                       [&](const SaveWrite& other) { return other.fullPath == write.fullPath; });
            const size_t others = heldBytes_ - (queued == queue_.end() ? 0 : ChargeOf(queued->image));
            // Past the bound the frame waits for the disk; a file larger than the bound waits
            // until it is the only one.
            if (others == 0 || others + charge <= kSaveQueueByteBound) {
                heldBytes_ = others + charge;
                if (queued == queue_.end()) {
                    queue_.push_back(std::move(write));
                } else {
                    queued->mode = write.mode;
                    std::swap(queued->image, write.image);
                    KeepSpare(std::move(write.image));
                }
                break;
            }
            done_.wait(lock);
        }
        StartThread();
        lock.unlock();
        wake_.notify_all();
    }

    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return queue_.empty() && !writing_; });
    }

    // Writes what is queued and ends the thread; a later write starts a new one.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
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

    std::vector<FailedWrite> TakeFailures() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(failures_, {});
    }

private:
    void StartThread();

    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            SaveWrite write = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            lock.unlock();
            const int error = PutSaveImage(write.fullPath, write.image);
            lock.lock();
            writing_ = false;
            heldBytes_ -= ChargeOf(write.image);
            if (error != 0) failures_.push_back({write.mode, std::move(write.fullPath), error});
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
    size_t heldBytes_ = 0;  // the charges of the queue and of the write under way
    std::vector<FailedWrite> failures_;
    std::vector<std::vector<uint8_t>> spares_;
    size_t spareBytes_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started and joined by the game thread only
};

// process-wide: writes outlive the game that asked for them; a reset waits for them.
SaveWriter g_saveWriter;

void SaveWriter::StartThread() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { Run(); });
    // An end of the process that bypassed FinishSaveWrites (a library calling exit()) still
    // writes what was queued, before the destructors of the globals the writes use.
    static const bool watching = std::atexit([] { g_saveWriter.Stop(); }) == 0;
    (void)watching;
}

}  // namespace

void QueueSaveWrite(SaveWriteMode mode, const std::string& fullPath, std::vector<uint8_t> image) {
    g_saveWriter.Queue(SaveWrite{mode, fullPath, std::move(image)});
}

std::vector<uint8_t> TakeSpareSaveBuffer() { return g_saveWriter.TakeSpare(); }

void WaitForSaveWrites() {
    g_saveWriter.Wait();
    ReportFailedSaveWrites();
}

void FinishSaveWrites() {
    g_saveWriter.Stop();
    ReportFailedSaveWrites();
}

void ReportFailedSaveWrites() {
    for (const FailedWrite& failure : g_saveWriter.TakeFailures()) {
        // The slot lost no value, but its file was not written after all.
        auto slot = g_SaveState.saveManager.slots.find(SaveKeyOf(failure.fullPath));
        if (slot != g_SaveState.saveManager.slots.end()) slot->second.state.savedDataFlag = 0;
        ReportSaveWriteFailure(failure.mode, failure.fullPath, failure.errorCode);
    }
}
