#include "save/save_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "save/save_manager.h"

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
constexpr size_t kMaxSpareBytes = size_t{32} << 20;

class SaveWriter {
public:
    ~SaveWriter() {
        // The end of the process still writes what was handed over.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void Queue(SaveWrite write) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(write));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return queue_.empty() && !writing_; });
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
            if (error != 0) failures_.push_back({write.mode, std::move(write.fullPath), error});
            if (spareBytes_ + write.image.capacity() <= kMaxSpareBytes) {
                spareBytes_ += write.image.capacity();
                write.image.clear();
                spares_.push_back(std::move(write.image));
            }
            if (queue_.empty()) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<SaveWrite> queue_;
    std::vector<FailedWrite> failures_;
    std::vector<std::vector<uint8_t>> spares_;
    size_t spareBytes_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// process-wide: writes outlive the game that asked for them; a reset waits for them.
SaveWriter g_saveWriter;

}  // namespace

void QueueSaveWrite(SaveWriteMode mode, const std::string& fullPath, std::vector<uint8_t> image) {
    g_saveWriter.Queue(SaveWrite{mode, fullPath, std::move(image)});
}

std::vector<uint8_t> TakeSpareSaveBuffer() { return g_saveWriter.TakeSpare(); }

void WaitForSaveWrites() {
    g_saveWriter.Wait();
    ReportFailedSaveWrites();
}

void ReportFailedSaveWrites() {
    for (const FailedWrite& failure : g_saveWriter.TakeFailures()) {
        // The slot lost no value, but its file was not written after all.
        auto slot = g_SaveManager.slots.find(SaveKeyOf(failure.fullPath));
        if (slot != g_SaveManager.slots.end()) slot->second.state.savedDataFlag = 0;
        ReportSaveWriteFailure(failure.mode, failure.fullPath, failure.errorCode);
    }
}
