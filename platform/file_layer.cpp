#include "platform/file_layer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// An open game file: a plain file descriptor, or an archive member held in memory.
struct OpenFile {
    int fd = -1;
    std::vector<uint8_t> memory;
    int64_t size = 0;
    int64_t position = 0;
};

// One folder's listing for case-insensitive lookups, with the folder's change time so
// that a file created since the listing is seen.
struct FolderListing {
    struct timespec changed {};
    // A folder changed within the file system's clock step of the listing may have
    // changed again unseen, so such a listing's misses are not trusted.
    bool missesTrusted = false;
    std::unordered_map<std::string, std::string> byLowerName;
};

struct FileLayer {
    std::mutex mutex;
    std::map<int, OpenFile> files;
    int nextHandle = 1;
    ArchiveMemberReader archiveReader;
    ArchiveMemberLookup archiveLookup;
    bool archivesEnabled = false;
    std::unordered_map<std::string, FolderListing> listings;
    std::string gameFolder;
    GameFileGuard guard;
};

FileLayer g_fileLayer;

std::string ToLowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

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

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry of `folder` whose name matches `name` without regard to ASCII case, or empty.
// Caller holds the mutex.
std::string FindInFolder(const std::string& folder, const std::string& name) {
    std::string dir = folder.empty() ? "." : folder;
    if (dir[0] != '/') {
        // Keyed by absolute path: the current folder may change between lookups.
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd))) return {};
        dir = std::string(cwd) + "/" + dir;
    }
    struct stat info;
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    const std::string lower = ToLowerAscii(name);
    auto cached = g_fileLayer.listings.find(dir);
    if (cached != g_fileLayer.listings.end() && SameTime(cached->second.changed, info.st_mtim)) {
        auto hit = cached->second.byLowerName.find(lower);
        if (hit == cached->second.byLowerName.end()) {
            if (cached->second.missesTrusted) return {};
        } else if (Exists(dir + "/" + hit->second)) {
            return hit->second;
        }
    }
    DIR* handle = opendir(dir.c_str());
    if (!handle) return {};
    FolderListing listing;
    listing.changed = info.st_mtim;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    listing.missesTrusted = now.tv_sec > info.st_mtim.tv_sec + 1;
    while (struct dirent* entry = readdir(handle)) {
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        // Names that differ only by case: the smallest wins, so lookups do not depend on
        // the order the file system lists them in.
        auto [slot, inserted] = listing.byLowerName.emplace(ToLowerAscii(entryName), entryName);
        if (!inserted && entryName < slot->second) slot->second = entryName;
    }
    closedir(handle);
    std::string result;
    auto hit = listing.byLowerName.find(lower);
    if (hit != listing.byLowerName.end()) result = hit->second;
    if (g_fileLayer.listings.size() > 256) g_fileLayer.listings.clear();
    g_fileLayer.listings[dir] = std::move(listing);
    return result;
}

// Caller holds the mutex.
std::string ResolveLocked(const std::string& path) {
    const std::string slashed = InGameFolderLocked(path);
    if (slashed.empty() || Exists(slashed)) return slashed;

    std::string resolved;
    size_t start = 0;
    if (slashed[0] == '/') {
        resolved.push_back('/');
        start = 1;
    }
    bool found = true;
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        std::string part = slashed.substr(start, end - start);
        const bool last = end == slashed.size();
        start = end + 1;
        if (part.empty()) {
            if (last) break;
            continue;
        }
        std::string candidate = resolved + part;
        if (found && part != "." && part != ".." && !Exists(candidate)) {
            std::string folder = resolved;
            if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
            std::string match = FindInFolder(folder, part);
            if (match.empty()) {
                found = false;  // the rest does not exist: kept as written
            } else {
                candidate = resolved + match;
            }
        }
        resolved = candidate;
        if (!last) resolved += '/';
    }
    return resolved;
}

// Caller may hold the mutex.
int OpenRegularFileAt(const std::string& path) {
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever. Only
    // a regular file is kept, so the flag changes nothing for the reads that follow.
    // The name reaches the kernel from one buffer that lives on: copying it out of a string just
    // allocated among a load's many new records made the kernel's copy the larger part of the
    // open (measured on a virtual machine). A name too long for it is too long for the system.
    static thread_local char name[PATH_MAX];
    if (path.size() >= sizeof name) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(name, path.c_str(), path.size() + 1);
    int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// Caller does not hold the mutex: the check may take a while and must not call back in here.
int OpenAllowedFileAt(const std::string& path) {
    if (!MayReadGameFile(path)) {
        errno = EACCES;
        return -1;
    }
    return OpenRegularFileAt(path);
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
}

std::string GameFolderPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    return InGameFolderLocked(path);
}

void SetGameFileGuard(GameFileGuard guard) {
    std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
    g_fileLayer.guard = std::move(guard);
}

bool MayReadGameFile(const std::string& path) {
    GameFileGuard guard;
    std::string placed;
    {
        std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
        guard = g_fileLayer.guard;
        placed = InGameFolderLocked(path);
    }
    return !guard || guard(placed);
}

int OpenRegularFile(const std::string& path) { return OpenAllowedFileAt(GameFolderPath(path)); }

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
    if (slashed.empty()) return 0;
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
    int fd = OpenAllowedFileAt(slashed);
    if (fd < 0 && errno != EMFILE && errno != ENFILE) {
        const std::string resolved = ResolveGamePath(slashed);
        if (resolved != slashed) fd = OpenAllowedFileAt(resolved);
    }
    if (fd < 0) return 0;
    OpenFile file;
    file.fd = fd;
    struct stat info;
    file.size = fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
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
    int64_t total = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (total < size) {
        ssize_t got = pread(file.fd, out + total, static_cast<size_t>(size - total), file.position);
        if (got < 0) {
            if (errno == EINTR) continue;
            return total > 0 ? total : -1;
        }
        if (got == 0) break;
        total += got;
        file.position += got;
    }
    return total;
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
                                      int64_t* size) {
    out.clear();
    const int handle = OpenGameFile(path);
    if (handle == 0) return WholeFileRead::Missing;
    WholeFileRead result = WholeFileRead::Unreadable;
    bool inMemory = false;
    {
        std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
        OpenFile& file = g_fileLayer.files[handle];
        if (file.fd < 0) {
            out = std::move(file.memory);
            inMemory = true;
        }
    }
    const int64_t fileSize = inMemory ? static_cast<int64_t>(out.size()) : GetGameFileSize(handle);
    if (size != nullptr) *size = fileSize;
    if (fileSize > maxBytes) {
        result = WholeFileRead::TooLarge;
    } else if (inMemory) {
        result = WholeFileRead::Read;
    } else {
        try {
            out.resize(static_cast<size_t>(fileSize));
            if (ReadGameFile(handle, out.data(), fileSize) == fileSize) result = WholeFileRead::Read;
        } catch (const std::bad_alloc&) {
            result = WholeFileRead::Unreadable;
        }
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
    if (slashed.empty()) return false;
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
    std::string resolved;
    {
        std::lock_guard<std::mutex> lock(g_fileLayer.mutex);
        resolved = ResolveLocked(slashed);
    }
    struct stat info;
    return stat(resolved.c_str(), &info) == 0 && S_ISREG(info.st_mode) && MayReadGameFile(resolved);
}
