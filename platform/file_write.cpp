#include "platform/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

bool Fail(FileWriteError* error, const char* step, const std::string& path, int code) {
    if (error) *error = {std::string(step) + " " + path + ": " + std::strerror(code), code};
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

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileWriteError* error) {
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

int64_t FreeBytesBeside(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(FolderOf(path).c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

bool MayReplaceFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        return S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) == 0 &&
               ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
    }
    return errno == ENOENT && ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0;
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, int* errorCode) {
    int code = 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        code = errno;
        // File systems without the flag: a hard link is refused for a taken name just the same.
        if (code == EINVAL || code == ENOSYS) {
            code = ::link(from.c_str(), to.c_str()) == 0 ? (::unlink(from.c_str()) == 0 ? 0 : errno) : errno;
        }
    }
    if (errorCode) *errorCode = code;
    return code == 0;
}

namespace {
// True for the name mkstemps gives a temporary file of this module: a name of at least one
// character, "." and six letters or digits, then ".writing".
bool IsTemporaryName(std::string_view name) {
    const std::string_view suffix = kTemporarySuffix;
    if (name.size() <= kTemporaryStemLength + suffix.size() || !name.ends_with(suffix)) return false;
    const std::string_view stem = name.substr(name.size() - suffix.size() - kTemporaryStemLength, kTemporaryStemLength);
    return stem[0] == '.' && std::all_of(stem.begin() + 1, stem.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}
}  // namespace

void RemoveUnfinishedWrites(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* folder = ::opendir(FolderOf(path).c_str());
    if (!folder) return;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string_view entryName = entry->d_name;
        if (entryName.size() == name.size() + kTemporaryStemLength + std::strlen(kTemporarySuffix) &&
            entryName.starts_with(name) && IsTemporaryName(entryName)) {
            ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
    }
    ::closedir(folder);
}

void RemoveUnfinishedWritesWithin(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Links are neither followed nor removed: what they lead to is not this folder's.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (IsTemporaryName(it->path().filename().native()) && it->is_regular_file(statusError) &&
            !it->is_symlink(statusError)) {
            fs::remove(it->path(), statusError);
        }
    }
}
