#include "platform/file_append.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_write.h"
#include "platform/folder_handle.h"
#include "platform/folder_index.h"
#include "platform/owned_fd.h"

namespace {

// O_NONBLOCK: opening a FIFO with no reader fails at once instead of waiting for one.
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// The file to append to, or -1. A link, or a file with a second name (a hard link), leads to
// another file: the name gets a fresh file of its own instead, and the other file is left as it
// was.
int OpenOwnRegularFile(const std::string& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = OpenBeneath(path, kAppendFlags | O_CREAT | (attempt > 0 ? O_EXCL : 0), 0644);
        if (fd < 0) {
            if (errno != ELOOP || attempt > 0 || !IsLinkEntry(path)) return -1;
        } else {
            struct stat info {};
            const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
            if (regular && info.st_nlink == 1) return fd;
            ::close(fd);
            if (!regular || attempt > 0) return -1;
        }
        if (!RemoveEntry(path, false)) return -1;
    }
    return -1;
}

}  // namespace

bool AppendToRegularFile(const std::string& path, std::string_view bytes) {
    // A file made here changes its folder: the folder's kept index is told, not read again.
    std::string name;
    const OwnedFd folder(OpenParentBeneath(path, name));
    const struct timespec before = FolderChangeTime(folder.fd);
    const int fd = OpenOwnRegularFile(path);
    if (fd < 0) return false;
    if (const struct timespec after = FolderChangeTime(folder.fd);
        folder.fd >= 0 && (after.tv_sec != before.tv_sec || after.tv_nsec != before.tv_nsec)) {
        NoteOwnChange(folder.fd, before, name);
    }
    bool ok = true;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}
