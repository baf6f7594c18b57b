#include "platform/file_layer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_handle.h"
#include "platform/folder_index.h"
#include "platform/folder_names.h"
#include "platform/owned_fd.h"
#include "decode/byte_source.h"

namespace {

// An open game file: a plain file descriptor, or an archive member held in memory.
struct OpenFile {
    int fd = -1;
    std::vector<uint8_t> memory;
    int64_t size = 0;
    int64_t position = 0;
};

struct FileLayer {
    std::mutex mutex;
    std::map<int, OpenFile> files;
    int nextHandle = 1;
    ArchiveMemberReader archiveReader;
    ArchiveMemberLookup archiveLookup;
    bool archivesEnabled = false;
    std::string gameFolder;
};

FileLayer g_fileLayer;

std::string WithSlashes(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

// Caller holds the mutex.
std::string InGameFolderLocked(const std::string& path) {
    std::string slashed = WithSlashes(path);
    if (slashed.empty() || slashed[0] == '/' || g_fileLayer.gameFolder.empty()) return slashed;
    return g_fileLayer.gameFolder + slashed;
}

// Caller holds the mutex. One step per component, each folder opened from the one before it
// (beneath the game folder's handle), so the cost grows with the name's length only.
std::string ResolveLocked(const std::string& path) {
    std::string slashed = InGameFolderLocked(path);
    // A run of "/" is one: "Save//a.sav" is the file "Save/a.sav" is, and resolves to its name.
    slashed.erase(std::unique(slashed.begin(), slashed.end(), [](char a, char b) { return a == '/' && b == '/'; }),
                  slashed.end());
    if (slashed.empty() || slashed.size() >= PATH_MAX) return slashed;
    OwnedFd probe(OpenBeneath(slashed, O_PATH | O_NOFOLLOW));
    if (probe.fd >= 0 || errno == EXDEV) return slashed;

    size_t start = HandleFolderLength(slashed);
    if (start == 0 && slashed[0] == '/') start = 1;
    std::string resolved = slashed.substr(0, start);
    OwnedFd folder(OpenBeneath(resolved.empty() ? std::string(".") : resolved, O_PATH | O_DIRECTORY));
    bool found = folder.fd >= 0;
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        const std::string part = slashed.substr(start, end - start);
        const bool last = end == slashed.size();
        start = end + 1;
        if (part.empty()) {
            if (last) break;
            continue;
        }
        std::string actual = part;
        if (found && part != "." && part != ".." && !IsFolderEntry(folder.fd, part)) {
            actual = FindInFolderIgnoringCase(folder.fd, part, resolved);
            if (actual.empty()) {
                actual = part;
                found = false;  // the rest does not exist: kept as written
            }
        }
        resolved += actual;
        if (last) break;
        resolved += '/';
        if (!found) continue;
        int next = -1;
        if (part != "." && part != "..")
            next = openat(folder.fd, actual.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A link, "." or "..": opened from the handle, which follows what stays beneath it.
        if (next < 0) next = OpenBeneath(resolved, O_PATH | O_DIRECTORY);
        folder.Reset(next);
        found = next >= 0;
    }
    return resolved;
}

// Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever. Only a
// regular file is kept, so the flag changes nothing for the reads that follow.
constexpr int kRegularReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;

// `fd` when it is a regular file, its size in `size` (when given); otherwise it is closed and -1
// given, with ENOENT for no regular file and fstat's own error when it fails.
int KeepRegular(int fd, int64_t* size) {
    if (fd < 0) return -1;
    struct stat info;
    const bool known = fstat(fd, &info) == 0;
    if (!known || !S_ISREG(info.st_mode)) {
        const int error = known ? ENOENT : errno;
        close(fd);
        errno = error;
        return -1;
    }
    if (size != nullptr) *size = static_cast<int64_t>(info.st_size);
    return fd;
}

// Caller may hold the mutex.
int OpenRegularFileAt(const std::string& path, int64_t* size = nullptr) {
    return KeepRegular(OpenBeneath(path, kRegularReadFlags), size);
}

// What a whole-file read takes from the disk at a time, asking between pieces whether to stop.
constexpr int64_t kWholeReadPieceBytes = int64_t{1} << 20;

// Reads the open file `fd` whole from its start; Unreadable on an error or a short read.
WholeFileRead ReadWholeDescriptor(int fd, std::vector<uint8_t>& out, int64_t maxBytes, int64_t* size,
                                  const std::function<bool()>& mustStop) {
    struct stat info;
    if (fstat(fd, &info) != 0) return WholeFileRead::Unreadable;
    const auto fileSize = static_cast<int64_t>(info.st_size);
    if (size != nullptr) *size = fileSize;
    if (fileSize > maxBytes) return WholeFileRead::TooLarge;
    try {
        out.reserve(static_cast<size_t>(fileSize));
    } catch (const std::bad_alloc&) {
        return WholeFileRead::Unreadable;
    }
    // The buffer grows a piece at a time too: the first touch of a quarter gigabyte takes seconds
    // on a busy machine. Within the room reserved, no growth allocates.
    for (int64_t total = 0; total < fileSize; total += kWholeReadPieceBytes) {
        if (mustStop && mustStop()) return WholeFileRead::Stopped;
        const int64_t piece = std::min(kWholeReadPieceBytes, fileSize - total);
        out.resize(static_cast<size_t>(total + piece));
        if (ReadDescriptorAt(fd, total, out.data() + total, static_cast<size_t>(piece)) != piece)
            return WholeFileRead::Unreadable;
    }
    return WholeFileRead::Read;
}

int AddFile(OpenFile file) {
    while (g_fileLayer.files.count(g_fileLayer.nextHandle) != 0 || g_fileLayer.nextHandle <= 0) {
        g_fileLayer.nextHandle = g_fileLayer.nextHandle <= 0 ? 1 : g_fileLayer.nextHandle + 1;
    }
    const int handle = g_fileLayer.nextHandle;
    // Numbers are reused only after a full turn, so a stale handle rarely meets a new file.
    g_fileLayer.nextHandle = handle == std::numeric_limits<int>::max() ? 1 : handle + 1;
    g_fileLayer.files.emplace(handle, std::move(file));
    return handle;
}

}  // namespace

void SetGameFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    g_fileLayer.gameFolder = WithSlashes(folder);
    if (!g_fileLayer.gameFolder.empty() && g_fileLayer.gameFolder.back() != '/') g_fileLayer.gameFolder += '/';
    SetGameFolderHandle(g_fileLayer.gameFolder);
    ForgetFolderIndexes();
}

std::string GameFolderPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    return InGameFolderLocked(path);
}

int OpenRegularFile(const std::string& path, int64_t* size) { return OpenRegularFileAt(GameFolderPath(path), size); }

int RegularFileOpenError(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

int OpenInstalledFile(const std::string& path, int64_t* size) {
    return KeepRegular(open(path.c_str(), kRegularReadFlags | O_CLOEXEC), size);
}

std::FILE* OpenRegularFileStream(const std::string& path) {
    const int fd = OpenRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) close(fd);
    return file;
}

void SetArchiveReader(ArchiveMemberReader reader, ArchiveMemberLookup lookup) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    g_fileLayer.archiveReader = std::move(reader);
    g_fileLayer.archiveLookup = std::move(lookup);
}

void SetArchivesEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    g_fileLayer.archivesEnabled = enabled;
}

std::string ResolveGamePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    return ResolveLocked(path);
}

int OpenGameFile(const std::string& path) {
    const std::string slashed = GameFolderPath(path);
    // No file has a name the system could not take: refused before any look-up.
    if (slashed.empty() || slashed.size() >= PATH_MAX) return 0;
    ArchiveMemberReader reader;
    {
        std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
        if (g_fileLayer.archivesEnabled) reader = g_fileLayer.archiveReader;
    }
    if (reader) {
        // The reader runs unlocked: it may itself read archive files through this layer.
        OpenFile member;
        int found = -1;
        try {
            found = reader(slashed, member.memory);
        } catch (...) {
            found = -1;
        }
        if (found < 0) return 0;  // the archive holds it but cannot give it
        if (found > 0) {
            member.size = static_cast<int64_t>(member.memory.size());
            std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
            return AddFile(std::move(member));
        }
    }
    OpenFile file;
    int fd = OpenRegularFileAt(slashed, &file.size);
    if (fd < 0 && errno != EMFILE && errno != ENFILE && !IsOutsideRefusal(errno)) {
        const std::string resolved = ResolveGamePath(slashed);
        if (resolved != slashed) fd = OpenRegularFileAt(resolved, &file.size);
    }
    if (fd < 0) return 0;
    file.fd = fd;
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    return AddFile(std::move(file));
}

int64_t GetGameFileSize(int handle) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    auto found = g_fileLayer.files.find(handle);
    return found == g_fileLayer.files.end() ? -1 : found->second.size;
}

int64_t ReadGameFile(int handle, void* buffer, int64_t size) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    auto found = g_fileLayer.files.find(handle);
    if (found == g_fileLayer.files.end() || size < 0 || (buffer == nullptr && size > 0)) return -1;
    OpenFile& file = found->second;
    if (file.fd < 0) {
        const int64_t left = file.position < file.size ? file.size - file.position : 0;
        const int64_t count = size < left ? size : left;
        if (count > 0) std::copy_n(file.memory.data() + file.position, count, static_cast<uint8_t*>(buffer));
        file.position += count;
        return count;
    }
    const int64_t got = ReadDescriptorAt(file.fd, file.position, buffer, static_cast<size_t>(size));
    if (got > 0) file.position += got;
    return got;
}

int SeekGameFile(int handle, int64_t position) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    auto found = g_fileLayer.files.find(handle);
    if (found == g_fileLayer.files.end() || position < 0 || position > found->second.size) return -1;
    found->second.position = position;
    return 0;
}

void CloseGameFile(int handle) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    auto found = g_fileLayer.files.find(handle);
    if (found == g_fileLayer.files.end()) return;
    if (found->second.fd >= 0) close(found->second.fd);
    g_fileLayer.files.erase(found);
}

WholeFileRead ReadWholeGameFileWithin(const std::string& path, std::vector<uint8_t>& out, int64_t maxBytes,
                                      int64_t* size, const std::function<bool()>& mustStop) {
    out.clear();
    const int handle = OpenGameFile(path);
    if (handle == 0) return WholeFileRead::Missing;
    WholeFileRead result = WholeFileRead::Unreadable;
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
        OpenFile& file = g_fileLayer.files[handle];
        fd = file.fd;
        if (fd < 0) out = std::move(file.memory);
    }
    if (fd >= 0) {
        // The handle stays open, so its descriptor is read unlocked.
        result = ReadWholeDescriptor(fd, out, maxBytes, size, mustStop);
    } else {
        if (size != nullptr) *size = static_cast<int64_t>(out.size());
        result = static_cast<int64_t>(out.size()) > maxBytes ? WholeFileRead::TooLarge : WholeFileRead::Read;
    }
    if (result != WholeFileRead::Read) std::vector<uint8_t>().swap(out);
    CloseGameFile(handle);
    return result;
}

bool ReadWholeGameFile(const std::string& path, std::vector<uint8_t>& out) {
    return ReadWholeGameFileWithin(path, out, std::numeric_limits<int64_t>::max()) == WholeFileRead::Read;
}

bool GameFileExists(const std::string& path) {
    const std::string slashed = GameFolderPath(path);
    if (slashed.empty() || slashed.size() >= PATH_MAX) return false;
    ArchiveMemberLookup lookup;
    {
        std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
        if (g_fileLayer.archivesEnabled) lookup = g_fileLayer.archiveLookup;
    }
    if (lookup) {
        bool inArchive = false;
        try {
            inArchive = lookup(slashed);
        } catch (...) {
            inArchive = false;
        }
        if (inArchive) return true;
    }
    return IsGameDiskFile(slashed);
}

bool IsGameDiskFile(const std::string& path) {
    OwnedFd found(OpenBeneath(ResolveGamePath(path), O_PATH));
    struct stat info;
    return found.fd >= 0 && fstat(found.fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsGameFolder(const std::string& path) {
    OwnedFd folder(OpenBeneath(ResolveGamePath(path), O_PATH | O_DIRECTORY));
    return folder.fd >= 0;
}

bool IsSameGameEntry(const std::string& a, const std::string& b) {
    OwnedFd first(OpenBeneath(ResolveGamePath(a), O_PATH));
    OwnedFd second(OpenBeneath(ResolveGamePath(b), O_PATH));
    struct stat one, two;
    return first.fd >= 0 && second.fd >= 0 && fstat(first.fd, &one) == 0 && fstat(second.fd, &two) == 0 &&
           one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

bool ListGameFolder(const std::string& path, std::vector<GameFolderEntry>& entries, ListingBounds* bounds) {
    entries.clear();
    std::string folder = ResolveGamePath(path);
    const OwnedFd fd(OpenBeneath(folder, O_RDONLY | O_DIRECTORY));
    if (fd.fd < 0) return false;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    size_t bytes = 0;
    // The same read fills the folder's index: the lookups that follow a listing read it no more.
    const FolderVisit read = VisitFolderNamesIndexing(fd.fd, folder, [&](const FolderName& entry) {
        // The close is looked at for every name read, kept or not: a crowded folder of names no
        // one wants takes as long to read as one of wanted names.
        if (bounds != nullptr && bounds->mustStop && bounds->mustStop()) return false;
        if (bounds != nullptr && bounds->wanted && !bounds->wanted(entry.name)) return true;
        bytes += entry.name.size() + 1;
        if (bounds != nullptr && bytes > bounds->mostBytes) {
            bounds->passedBytes = bytes;
            return false;
        }
        if (entries.size() == kMostFolderNames) return false;
        GameFolderEntry listed{entry.name, entry.kind == EntryKind::Folder, entry.kind == EntryKind::Regular,
                               entry.kind == EntryKind::Link};
        if (listed.link) {
            // What a link names counts only when it lies beneath the handle too.
            OwnedFd named(OpenBeneath(folder + listed.name, O_PATH));
            struct stat info;
            if (named.fd >= 0 && fstat(named.fd, &info) == 0) {
                listed.folder = S_ISDIR(info.st_mode);
                listed.regular = S_ISREG(info.st_mode);
            }
        }
        entries.push_back(std::move(listed));
        return true;
    });
    if (read == FolderVisit::Whole) return true;
    std::vector<GameFolderEntry>().swap(entries);
    return false;
}
