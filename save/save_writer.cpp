#include "save/save_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/file_write.h"
#include "save/save_manager.h"

namespace {

struct SaveWrite {
    SaveWriteMode mode;
    std::string target;    // the file as found on disk
    std::string fullPath;  // the name the game gave, for the report
    std::vector<uint8_t> image;
};

struct FailedWrite {
    SaveWriteMode mode;
    std::string fullPath;
    int errorCode;
};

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
            FileWriteError error;
            const std::string_view bytes(reinterpret_cast<const char*>(write.image.data()), write.image.size());
            const bool written = WriteFileAtomically(write.target, bytes, &error);
            lock.lock();
            writing_ = false;
            if (!written) failures_.push_back({write.mode, std::move(write.fullPath), error.code});
            if (queue_.empty()) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<SaveWrite> queue_;
    std::vector<FailedWrite> failures_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

SaveWriter g_saveWriter;

}  // namespace

void QueueSaveWrite(SaveWriteMode mode, const std::string& target, const std::string& fullPath,
                    std::vector<uint8_t> image) {
    g_saveWriter.Queue(SaveWrite{mode, target, fullPath, std::move(image)});
}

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
