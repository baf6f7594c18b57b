#pragma once
// Counts the files renamed into a folder, by name, as the kernel reports them (inotify): each
// save written is one rename of its temporary file over the save, however quick the disk.
#include <filesystem>
#include <map>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

class RenameCounter {
public:
    explicit RenameCounter(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Creations (each temporary file has a name of its own) stand between the renames: the
        // kernel merges an event into the one before it when the two are alike.
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE) >= 0;
    }
    ~RenameCounter() {
        if (fd_ >= 0) ::close(fd_);
    }
    RenameCounter(const RenameCounter&) = delete;
    RenameCounter& operator=(const RenameCounter&) = delete;

    bool watching() const { return watching_; }
    // Takes the renames made since the last call.
    void Read() {
        alignas(inotify_event) char buffer[1 << 16];
        ssize_t got = 0;
        while ((got = ::read(fd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_Q_OVERFLOW) overflowed_ = true;
                if ((event->mask & IN_MOVED_TO) && event->len > 0) ++renamed_[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    int Renamed(const std::string& name) const {
        const auto found = renamed_.find(name);
        return found == renamed_.end() ? 0 : found->second;
    }
    bool overflowed() const { return overflowed_; }

private:
    int fd_;
    bool watching_ = false;
    bool overflowed_ = false;
    std::map<std::string, int> renamed_;
};
