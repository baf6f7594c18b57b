#include "platform/file_write.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "platform/folder_index.h"
#include "platform/folder_names.h"
#include "platform/owned_fd.h"
#include "platform/path_refusal.h"
#include "platform/window.h"

namespace {
constexpr const char* kTemporarySuffix = ".writing";
constexpr size_t kTemporaryStemLength = 7;  // "." and six letters or digits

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
    if (error) *error = {std::string(step) + " " + path + ": " + std::strerror(code), code, RefusalOf(code, path)};
    return false;
}

// Runs `change`, a call that changes the open `folder` (false when it did not), and tells the
// folder's kept index that the player made it, with the entry `made` when not empty.
template <typename Change>
bool ChangeFolder(int folder, const std::string& made, Change change) {
    const struct timespec before = FolderChangeTime(folder);
    if (!change()) return false;
    NoteOwnChange(folder, before, made);
    return true;
}

// The folder holding `path`, opened beneath the game folder's handle, and the entry's name.
struct ParentFolder {
    std::string name;  // before `fd`, which the constructor fills with it
    int fd = -1;
    explicit ParentFolder(const std::string& path) : fd(OpenParentBeneath(path, name)) {}
    ParentFolder(const ParentFolder&) = delete;
    ParentFolder& operator=(const ParentFolder&) = delete;
    ~ParentFolder() {
        if (fd >= 0) ::close(fd);
    }
};

// What became of a fresh temporary file: held by this writer, or lost before its lock (removed
// by the sweep of another player of the same game, or locked by someone else first).
enum class Hold { Held, Lost };

// Takes the lock that tells the start's sweep of another player of the same game that this
// temporary file is being written; held until the descriptor is closed, after the rename. Never
// waits: a lock someone else took first would hold the write, and the close, for as long as they
// like. The file is created readable by this account only, so no one else can take it.
Hold HoldTemporaryFile(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return Hold::Lost;
        // A file system without locks: the sweep cannot lock the file either, so it leaves it.
        break;
    }
    struct stat held {};
    return ::fstat(fd, &held) != 0 || held.st_nlink > 0 ? Hold::Held : Hold::Lost;
}

// Removes the temporary file `name` of `folder` when the name still stands for the open `fd`.
void RemoveOwnTemporary(int folder, const std::string& name, int fd) {
    struct stat own {
    }, named{};
    if (::fstat(fd, &own) == 0 && own.st_nlink > 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == own.st_dev &&
        named.st_ino == own.st_ino) {
        ChangeFolder(folder, {}, [&] { return ::unlinkat(folder, name.c_str(), 0) == 0; });
    }
}

// A temporary file created: its descriptor, or -1 with the system's error; `lost` when one was
// made but lost before its lock (then fd is -1).
struct Temporary {
    int fd = -1;
    int error = 0;
    bool lost = false;
};

// Creates "<name>.XXXXXX.writing" in the folder, the X six random letters or digits, so that a
// leftover after a power cut is recognisable, and holds it. Mode 0600 until the rename: another
// account cannot open it, so it cannot lock it first either.
Temporary CreateTemporaryFile(int folder, const std::string& name, std::string& temporary) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char stem[kTemporaryStemLength + 1] = ".";
        for (size_t i = 1; i < kTemporaryStemLength; ++i) stem[i] = kLetters[arc4random_uniform(sizeof kLetters - 1)];
        temporary = name + stem + kTemporarySuffix;
        int fd = -1;
        ChangeFolder(folder, {}, [&] {
            fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return fd >= 0;
        });
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            ReportIfOutOfDescriptors(errno);
            return {-1, errno, false};
        }
        if (HoldTemporaryFile(fd) == Hold::Held) return {fd, 0, false};
        RemoveOwnTemporary(folder, temporary, fd);
        ::close(fd);
        return {-1, 0, true};
    }
    return {-1, EEXIST, false};
}

// How often a write starts again whose temporary file was removed under it (by a player that
// does not look at the lock, or by hand), or lost before its lock, before it fails.
constexpr int kWriteAttempts = 3;

enum class Attempt { Written, Failed, Vanished };

// One try of ReplaceFileWith in the open folder. The descriptor, and with it the lock, is kept
// until after the rename: fsync has reported every error of the writes by then.
Attempt TryReplacing(const ParentFolder& parent, const std::function<bool(int fd, int& code)>& fill, int& code) {
    std::string temporary;
    const Temporary made = CreateTemporaryFile(parent.fd, parent.name, temporary);
    if (made.lost) return Attempt::Vanished;
    const OwnedFd file(made.fd);
    if (file.fd < 0) return code = made.error, Attempt::Failed;
    bool ok = fill(file.fd, code);
    // Readable by all only once whole; it is held by then, so a reader's lock waits for the rename.
    // A file system that keeps no modes refuses it, and its files stay as they are.
    if (ok) ::fchmod(file.fd, 0644);
    if (ok && ::fsync(file.fd) != 0) ok = false, code = errno;
    if (ok && ChangeFolder(parent.fd, parent.name, [&] {
            return ::renameat(parent.fd, temporary.c_str(), parent.fd, parent.name.c_str()) == 0;
        })) {
        return Attempt::Written;
    }
    if (ok) code = errno;
    struct stat held {};
    if (::fstat(file.fd, &held) == 0 && held.st_nlink == 0) return Attempt::Vanished;
    ChangeFolder(parent.fd, {}, [&] { return ::unlinkat(parent.fd, temporary.c_str(), 0) == 0; });
    return Attempt::Failed;
}

// Puts a new file at `path` whose bytes `fill` writes to the descriptor (from its start at each
// call): created beside it, checked, flushed and renamed over it within the same folder handle.
bool ReplaceFileWith(const std::string& path, const std::function<bool(int fd, int& code)>& fill,
                     FileWriteError* error) {
    if (path.empty() || path.back() == '/') return Fail(error, "no file name in", path, EINVAL);
    const ParentFolder parent(path);
    if (parent.fd < 0) return Fail(error, "cannot open the folder of", path, errno);
    int code = 0;
    Attempt attempt = Attempt::Vanished;
    for (int n = 0; n < kWriteAttempts && attempt == Attempt::Vanished; ++n) attempt = TryReplacing(parent, fill, code);
    if (attempt == Attempt::Failed) return Fail(error, "cannot write", path, code);
    if (attempt == Attempt::Vanished) {
        // ESTALE, the error of a file removed under its open handle: no other step of a write
        // answers it on a local disk, so the report can name this cause.
        return Fail(error, "cannot write (its temporary file was removed while it was written)", path, ESTALE);
    }
    // The rename is durable only once the folder's entry is on disk too.
    ::fsync(parent.fd);
    return true;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileWriteError* error) {
    return ReplaceFileWith(
        path,
        [&](int fd, int& code) {
            if (!WriteAll(fd, bytes)) {
                code = errno;
                return false;
            }
            struct stat written {};
            // Checked on disk: a file-size limit or a full disk can cut a write short without
            // every call reporting it.
            if (::fstat(fd, &written) != 0 || static_cast<size_t>(written.st_size) != bytes.size()) {
                code = EIO;
                return false;
            }
            return true;
        },
        error);
}

bool CopyFileAtomically(const std::string& source, const std::string& destination, FileWriteError* error) {
    const int from = OpenRegularFile(source);
    if (from < 0) return Fail(error, "cannot read", source, errno);
    const bool copied = ReplaceFileWith(
        destination,
        [&](int fd, int& code) {
            if (::lseek(from, 0, SEEK_SET) != 0) return code = errno, false;
            char buffer[1 << 16];
            off_t total = 0;
            while (true) {
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return code = errno, false;
                if (got == 0) break;
                if (!WriteAll(fd, std::string_view(buffer, static_cast<size_t>(got)))) return code = errno, false;
                total += got;
            }
            struct stat written {};
            if (::fstat(fd, &written) != 0 || written.st_size != total) return code = EIO, false;
            return true;
        },
        error);
    ::close(from);
    return copied;
}

bool MakeFolder(const std::string& path) {
    // A folder there already, or a link to one that stays beneath the handle (or the handle's
    // own folder, which has no parent beneath it).
    const int existing = OpenBeneath(path, O_PATH | O_DIRECTORY);
    if (existing >= 0) {
        ::close(existing);
        return true;
    }
    const ParentFolder parent(path);
    if (parent.fd < 0 ||
        !ChangeFolder(parent.fd, parent.name, [&] { return ::mkdirat(parent.fd, parent.name.c_str(), 0755) == 0; })) {
        return false;
    }
    // Made empty by the player: a read of it that finds it so trusts its misses at once.
    const OwnedFd made(::openat(parent.fd, parent.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.fd >= 0) NoteOwnChange(made.fd, FolderChangeTime(made.fd), {});
    return true;
}

bool RemoveEntry(const std::string& path, bool folder) {
    const ParentFolder parent(path);
    return parent.fd >= 0 && ChangeFolder(parent.fd, {}, [&] {
               return ::unlinkat(parent.fd, parent.name.c_str(), folder ? AT_REMOVEDIR : 0) == 0;
           });
}

bool IsLinkEntry(const std::string& path) {
    const ParentFolder parent(path);
    struct stat info {};
    return parent.fd >= 0 && ::fstatat(parent.fd, parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(info.st_mode);
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

int64_t FreeBytesBeside(const std::string& path) {
    const ParentFolder parent(path);
    struct statvfs info {};
    if (parent.fd < 0 || ::fstatvfs(parent.fd, &info) != 0) return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

PathRefusal WhyFileMayNotBeReplaced(const std::string& path) {
    const ParentFolder parent(path);
    if (parent.fd < 0) return RefusalOf(errno, path);
    const int folder = ::faccessat(parent.fd, ".", W_OK | X_OK, 0) == 0 ? 0 : errno;
    struct stat info {};
    if (::fstatat(parent.fd, parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return RefusalOf(errno == ENOENT ? folder : errno);
    }
    if (S_ISDIR(info.st_mode)) return {RefusalKind::NotAFile, EISDIR};
    // A link, a device: what stands there is no file of this player's to replace.
    if (!S_ISREG(info.st_mode)) return {RefusalKind::NotAFile, EPERM};
    if (info.st_uid != ::geteuid()) return {RefusalKind::OtherAccount, EPERM};
    if (::faccessat(parent.fd, parent.name.c_str(), W_OK, 0) != 0) return RefusalOf(errno);
    return RefusalOf(folder);
}

bool MayReplaceFile(const std::string& path) {
    const PathRefusal why = WhyFileMayNotBeReplaced(path);
    errno = why.error;
    return !why;
}

PathRefusal WhyFileCannotBeRead(const std::string& path) {
    const ParentFolder parent(path);
    if (parent.fd < 0) return errno == ENOENT ? PathRefusal{} : RefusalOf(errno, path);
    struct stat info {};
    if (::fstatat(parent.fd, parent.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? PathRefusal{} : RefusalOf(errno);
    }
    const OwnedFd file(OpenBeneath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    // A link that names nothing holds nothing of its own: a write replaces the link itself.
    if (file.fd < 0 && errno == ENOENT && S_ISLNK(info.st_mode)) return {};
    // A link out or round in a loop is the user's: it is neither followed nor replaced.
    if (file.fd < 0) return RefusalOf(errno, path);
    if (::fstat(file.fd, &info) != 0) return RefusalOf(errno);
    return S_ISREG(info.st_mode) ? PathRefusal{} : PathRefusal{RefusalKind::NotAFile, EISDIR};
}

bool RenameWithoutReplacing(const std::string& from, const std::string& to, int* errorCode) {
    const ParentFolder source(from);
    const ParentFolder target(to);
    int code = source.fd < 0 || target.fd < 0 ? errno : 0;
    const char* fromName = source.name.c_str();
    const char* toName = target.name.c_str();
    const struct timespec sourceBefore = source.fd < 0 ? timespec{} : FolderChangeTime(source.fd);
    const struct timespec targetBefore = target.fd < 0 ? timespec{} : FolderChangeTime(target.fd);
    if (code == 0 && ::renameat2(source.fd, fromName, target.fd, toName, RENAME_NOREPLACE) != 0) {
        code = errno;
        // File systems without the flag: a hard link is refused for a taken name just the same.
        if (code == EINVAL || code == ENOSYS) {
            code = ::linkat(source.fd, fromName, target.fd, toName, 0) == 0
                       ? (::unlinkat(source.fd, fromName, 0) == 0 ? 0 : errno)
                       : errno;
        }
    }
    struct stat sourceFolder {
    }, targetFolder{};
    const bool oneFolder = code == 0 && ::fstat(source.fd, &sourceFolder) == 0 &&
                           ::fstat(target.fd, &targetFolder) == 0 && sourceFolder.st_dev == targetFolder.st_dev &&
                           sourceFolder.st_ino == targetFolder.st_ino;
    if (code == 0 && !oneFolder) NoteOwnChange(source.fd, sourceBefore, {});
    if (code == 0) NoteOwnChange(target.fd, targetBefore, target.name);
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

namespace {
// Removes the temporary file `name` of `folder` unless its writer still holds it (a writer locks
// its temporary file until the rename, see HoldTemporaryFile): only a write that was cut off
// leaves one that can be locked. What cannot be opened or locked is left alone.
void RemoveAbandonedTemporaryFile(int folder, const std::string& name) {
    const OwnedFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return;
    struct stat held {
    }, named{};
    // Still the file locked under that name: a rename may have taken it meanwhile.
    if (::fstat(file.fd, &held) != 0 || !S_ISREG(held.st_mode) ||
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != held.st_dev ||
        named.st_ino != held.st_ino) {
        return;
    }
    ::unlinkat(folder, name.c_str(), 0);
}

struct TemporarySweep {
    const std::function<bool(std::string_view)>& wanted;
    bool whole = true;    // false once a folder was left unswept for its depth
    bool closed = false;  // the close came: the rest is left for the next start
};

// Removes the temporary files in the open `fd` that `wanted` accepts as the names are read, and
// walks each sub-folder when it is met while `levels` (the folders below it still to sweep) is
// above 0: only the folders on the way down are open, and no names are kept. Links are neither
// followed nor removed: what they lead to is not this folder's. Looks at the close at each name.
void RemoveTemporaryFilesIn(int fd, int levels, TemporarySweep& sweep) {
    VisitFolderNames(fd, [&](const FolderName& entry) {
        if (IsWindowClosing()) {
            sweep.closed = true;
            return false;
        }
        if (entry.kind == EntryKind::Regular && IsTemporaryName(entry.name) && sweep.wanted(entry.name)) {
            RemoveAbandonedTemporaryFile(fd, entry.name);
        } else if (entry.kind == EntryKind::Folder && levels == 0) {
            sweep.whole = false;
        } else if (entry.kind == EntryKind::Folder) {
            const OwnedFd child(::openat(fd, entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.fd >= 0) RemoveTemporaryFilesIn(child.fd, levels - 1, sweep);
        }
        return !sweep.closed;
    });
}
}  // namespace

void RemoveUnfinishedWrites(const std::string& path) {
    const ParentFolder parent(path);
    if (parent.fd < 0) return;
    const std::string& name = parent.name;
    const std::function<bool(std::string_view)> wanted = [&](std::string_view entry) {
        return entry.size() == name.size() + kTemporaryStemLength + std::strlen(kTemporarySuffix) &&
               entry.starts_with(name);
    };
    TemporarySweep sweep{wanted};
    RemoveTemporaryFilesIn(parent.fd, 0, sweep);
}

void RemoveUnfinishedWritesWithin(const std::string& folder) {
    const OwnedFd fd(OpenBeneath(folder, O_RDONLY | O_DIRECTORY));
    if (fd.fd < 0) return;
    const std::function<bool(std::string_view)> everyName = [](std::string_view) { return true; };
    TemporarySweep sweep{everyName};
    RemoveTemporaryFilesIn(fd.fd, kDeepestGameFolder, sweep);
    if (sweep.whole || sweep.closed) return;
    std::fprintf(stderr, "Folders more than %d levels below %s were not searched for half-written files.\n",
                 kDeepestGameFolder, folder.c_str());
    std::fflush(stderr);
}
