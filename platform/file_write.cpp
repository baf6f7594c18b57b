#include "platform/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool Fail(std::string* error, const char* step, const std::string& path, int code) {
    if (error) *error = std::string(step) + " " + path + ": " + std::strerror(code);
    return false;
}

// The rename is durable only once the folder's entry is on disk too.
void FlushFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
}  // namespace

namespace {
constexpr const char* kTemporarySuffix = ".writing";
constexpr size_t kTemporaryStemLength = 7;  // "." and the six letters of mkstemps
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    if (path.empty() || path.back() == '/') return Fail(error, "no file name in", path, EINVAL);
    std::string temporary = path + ".XXXXXX" + kTemporarySuffix;
    // mkstemps keeps the ".writing" suffix, so a leftover after a power cut is recognisable.
    int fd = ::mkstemps(temporary.data(), 8);
    if (fd < 0) return Fail(error, "cannot create a temporary file beside", path, errno);
    ::fchmod(fd, 0644);
    bool ok = WriteAll(fd, bytes);
    int code = errno;
    if (ok && ::fsync(fd) != 0) ok = false, code = errno;
    if (::close(fd) != 0 && ok) ok = false, code = errno;
    if (ok) {
        struct stat written {};
        // Checked on disk: a file-size limit or a full disk can cut a write short without
        // every call reporting it.
        if (::stat(temporary.c_str(), &written) != 0 || static_cast<size_t>(written.st_size) != bytes.size()) {
            ok = false;
            code = EIO;
        }
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) ok = false, code = errno;
    if (!ok) {
        ::unlink(temporary.c_str());
        return Fail(error, "cannot write", path, code);
    }
    FlushFolder(FolderOf(path));
    return true;
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void RemoveUnfinishedWrites(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = kTemporarySuffix;
    DIR* folder = ::opendir(FolderOf(path).c_str());
    if (!folder) return;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() == name.size() + kTemporaryStemLength + suffix.size() &&
            entryName.compare(0, name.size(), name) == 0 && entryName[name.size()] == '.' &&
            entryName.compare(entryName.size() - suffix.size(), suffix.size(), suffix) == 0) {
            ::unlinkat(::dirfd(folder), entryName.c_str(), 0);
        }
    }
    ::closedir(folder);
}
