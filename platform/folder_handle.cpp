#include "platform/folder_handle.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A folder handle and the text of the folder it was opened from, ending in "/". With `onlyName`
// set, the handle is the folder beside a data folder, and only that one name may be reached.
struct Root {
    std::string prefix;
    int fd = -1;
    std::string onlyName;
};

struct Roots {
    Root game;
    Root data;
    Root wholeArchive;
    Roots() = default;
    Roots(const Roots&) = delete;
    Roots& operator=(const Roots&) = delete;
    ~Roots() {
        for (const Root* root : {&game, &data, &wholeArchive})
            if (root->fd >= 0) ::close(root->fd);
    }
};

// Replaced whole, never changed: a caller that took the old set keeps its handles open.
std::mutex g_rootsMutex;
std::shared_ptr<const Roots> g_roots;

std::shared_ptr<const Roots> CurrentRoots() {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    return g_roots;
}

// As the system resolves paths: no more links than this on one path.
constexpr int kMaxLinksFollowed = 40;

int OpenFolder(const std::string& folder) {
    return folder.empty() ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

Root Duplicate(const Root& root) {
    return {root.prefix, root.fd >= 0 ? ::fcntl(root.fd, F_DUPFD_CLOEXEC, 0) : -1, root.onlyName};
}

void Install(const std::function<void(Roots&)>& change) {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    auto roots = std::make_shared<Roots>();
    if (g_roots) {
        roots->game = Duplicate(g_roots->game);
        roots->data = Duplicate(g_roots->data);
        roots->wholeArchive = Duplicate(g_roots->wholeArchive);
    }
    change(*roots);
    g_roots = roots->game.fd >= 0 ? std::move(roots) : nullptr;
}

// Where a path is opened: below which handle, by what rest. `fd` AT_FDCWD with `beneath` false
// while no game folder is set.
struct Placed {
    std::shared_ptr<const Roots> roots;
    int fd = AT_FDCWD;
    std::string rest;
    bool beneath = false;
    bool refused = false;
    bool noLinks = false;  // the one name beside a data folder: a link there could reach any neighbour
};

bool RestBelow(const std::string& path, const Root& root, std::string& rest) {
    if (root.fd < 0) return false;
    if (!root.onlyName.empty()) {
        if (path != root.prefix + root.onlyName) return false;
        rest = root.onlyName;
        return true;
    }
    if (path.size() + 1 == root.prefix.size() && root.prefix.compare(0, path.size(), path) == 0) {
        rest.assign(1, '.');  // assign(1, ...): gcc 12 warns falsely on assigning the literal
        return true;
    }
    if (path.compare(0, root.prefix.size(), root.prefix) != 0) return false;
    size_t start = root.prefix.size();
    while (start < path.size() && path[start] == '/') ++start;
    rest = start < path.size() ? path.substr(start) : ".";
    return true;
}

Placed Place(const std::string& path) {
    Placed placed;
    placed.roots = CurrentRoots();
    if (!placed.roots) {
        placed.rest = path;
        return placed;
    }
    placed.beneath = true;
    const Roots& roots = *placed.roots;
    // The data folder first: a user's "-f" folder may be named through the game folder's path.
    for (const Root* root : {&roots.data, &roots.wholeArchive, &roots.game}) {
        if (RestBelow(path, *root, placed.rest)) {
            placed.fd = root->fd;
            placed.noLinks = !root->onlyName.empty();
            return placed;
        }
    }
    if (!path.empty() && path[0] != '/') {
        placed.fd = roots.game.fd;
        placed.rest = path;
        return placed;
    }
    placed.refused = true;
    return placed;
}

bool IsLink(int fd);
int Fail(int error);
int OpenNoLinkByWalk(int folder, const std::string& rest, int flags, unsigned mode);

// Whether openat2 may be used at all, asked once per process: the kernel answers ENOSYS where it
// lacks the call, and a sandbox's filter often answers EPERM for a call it does not know. Either
// way the walk takes its place; any other answer means the call is there.
bool HasOpenAt2() {
    static const bool present = [] {
        struct open_how how {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH;
        const long fd = ::syscall(SYS_openat2, AT_FDCWD, ".", &how, sizeof how);
        if (fd >= 0) ::close(static_cast<int>(fd));
        return fd >= 0 || (errno != ENOSYS && errno != EPERM);
    }();
    return present;
}

int OpenAt2(int folder, const std::string& rest, int flags, unsigned mode, bool noLinks) {
    if (!HasOpenAt2()) {
        return noLinks ? OpenNoLinkByWalk(folder, rest, flags, mode) : OpenBeneathByWalk(folder, rest, flags, mode);
    }
    struct open_how how {};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (noLinks ? RESOLVE_NO_SYMLINKS : 0);
    // EAGAIN: a rename elsewhere raced the walk of a ".."; the kernel asks for a retry.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const long fd = ::syscall(SYS_openat2, folder, rest.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno != EAGAIN && errno != EINTR) break;
    }
    return -1;
}

// As OpenAt2; where no link may be, a link met is one that could lead out, and is refused as such.
int OpenBeneathRoot(int folder, const std::string& rest, int flags, unsigned mode, bool noLinks) {
    const int fd = OpenAt2(folder, rest, flags, mode, noLinks);
    return fd < 0 && noLinks && errno == ELOOP ? Fail(EXDEV) : fd;
}

// The components of `text`, last first, so that the next is popped from the back. A trailing "/"
// becomes a last ".", so that the name before it must be a folder.
void PushComponents(const std::string& text, std::vector<std::string>& pending) {
    if (!text.empty() && text.back() == '/') pending.push_back(".");
    size_t end = text.size();
    while (end > 0) {
        const size_t slash = text.rfind('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (end > start) pending.push_back(text.substr(start, end - start));
        if (slash == std::string::npos) break;
        end = slash;
    }
}

// The target of the link `name` in `folder`; false when it is no link.
bool ReadLink(int folder, const std::string& name, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<size_t>(length));
    return true;
}

int Fail(int error) {
    errno = error;
    return -1;
}

bool IsLink(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISLNK(status.st_mode);
}

// The walk of OpenBeneathByWalk; with `followLinks` false a link in any component is refused
// with ELOOP, as RESOLVE_NO_SYMLINKS refuses it.
int Walk(int folder, const std::string& rest, int flags, unsigned mode, bool followLinks) {
    // As openat2 does: an empty name names nothing, not the folder itself.
    if (rest.empty()) return Fail(ENOENT);
    if (rest[0] == '/') return Fail(EXDEV);
    std::vector<int> folders;  // opened below `folder`, the current one last
    struct Closer {
        std::vector<int>& fds;
        ~Closer() {
            for (int fd : fds) ::close(fd);
        }
    } closer{folders};
    auto current = [&] { return folders.empty() ? folder : folders.back(); };
    std::vector<std::string> pending;
    PushComponents(rest, pending);
    int links = 0;
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            if (folders.empty()) return Fail(EXDEV);
            ::close(folders.back());
            folders.pop_back();
            continue;
        }
        const bool last = pending.empty();
        // As the kernel does: O_CREAT with O_EXCL follows no link in the last place.
        const bool followed = !last ||
                              ((flags & O_NOFOLLOW) == 0 && (flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL));
        int fd = last ? ::openat(current(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                      : ::openat(current(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // O_PATH with O_NOFOLLOW opens a link itself instead of refusing it.
        if (fd >= 0 && last && followed && (flags & O_PATH) != 0 && IsLink(fd)) {
            ::close(fd);
            fd = Fail(ELOOP);
        }
        if (fd >= 0) {
            if (last) return fd;
            folders.push_back(fd);
            continue;
        }
        const int error = errno;
        std::string target;
        const bool link = (error == ELOOP || error == ENOTDIR) && ReadLink(current(), part, target);
        if (link && !followLinks) return Fail(ELOOP);
        if (!link || !followed) return Fail(error);
        if (target.empty() || target[0] == '/') return Fail(EXDEV);
        if (++links > kMaxLinksFollowed) return Fail(ELOOP);
        PushComponents(target, pending);
    }
    // The path ends at a folder (".", "a/.."): open it itself.
    return ::openat(current(), ".", (flags & ~O_CREAT) | O_CLOEXEC);
}

// As RESOLVE_NO_SYMLINKS: the walk follows no link in any component, and refuses one that O_PATH
// would open itself in the last.
int OpenNoLinkByWalk(int folder, const std::string& rest, int flags, unsigned mode) {
    const int fd = Walk(folder, rest, flags | O_NOFOLLOW, mode, false);
    if (fd < 0 || !IsLink(fd)) return fd;
    ::close(fd);
    return Fail(ELOOP);
}

}  // namespace

int OpenBeneathByWalk(int folder, const std::string& rest, int flags, unsigned mode) {
    return Walk(folder, rest, flags, mode, true);
}

void SetGameFolderHandle(const std::string& folder) {
    Install([&](Roots& roots) {
        for (Root* root : {&roots.game, &roots.data, &roots.wholeArchive}) {
            if (root->fd >= 0) ::close(root->fd);
            *root = Root{};
        }
        roots.game = {WithSlash(folder), OpenFolder(folder), {}};
    });
}

void SetUserDataFolderHandle(const std::string& folder, const std::string& wholeArchive) {
    Install([&](Roots& roots) {
        for (Root* root : {&roots.data, &roots.wholeArchive}) {
            if (root->fd >= 0) ::close(root->fd);
            *root = Root{};
        }
        if (folder.empty()) return;
        roots.data = {WithSlash(folder), OpenFolder(folder), {}};
        const size_t slash = wholeArchive.find_last_of('/');
        if (slash == std::string::npos || slash + 1 == wholeArchive.size()) return;
        roots.wholeArchive = {wholeArchive.substr(0, slash + 1), OpenFolder(wholeArchive.substr(0, slash + 1)),
                              wholeArchive.substr(slash + 1)};
    });
}

namespace {

int OpenPlaced(const std::string& path, int flags, unsigned mode) {
    // A name the system could not take is refused before any walk.
    if (path.size() >= PATH_MAX) return Fail(ENAMETOOLONG);
    const Placed placed = Place(path);
    if (placed.refused) return Fail(EXDEV);
    if (!placed.beneath) return ::openat(AT_FDCWD, path.c_str(), flags | O_CLOEXEC, mode);
    return OpenBeneathRoot(placed.fd, placed.rest, flags, mode, placed.noLinks);
}

}  // namespace

int OpenBeneath(const std::string& path, int flags, unsigned mode) {
    const int fd = OpenPlaced(path, flags, mode);
    if (fd < 0) ReportIfOutOfDescriptors(errno);
    return fd;
}

void ReportIfOutOfDescriptors(int error) {
    if (error != EMFILE && error != ENFILE) return;
    static std::once_flag said;
    std::call_once(said, [] {
        rlimit limit{};
        const unsigned long long most = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
        std::fprintf(stderr,
                     "zant-player: out of file descriptors (at most %llu open at once): files of the game "
                     "cannot be opened, and the reports that follow may name other causes\n",
                     most);
    });
    errno = error;
}

int OpenParentBeneath(const std::string& path, std::string& name) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    const size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    name = path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
    if (name.empty() || name == "." || name == "..") return Fail(EINVAL);
    return OpenBeneath(slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1),
                       O_RDONLY | O_DIRECTORY);
}

size_t HandleFolderLength(const std::string& path) {
    const Placed placed = Place(path);
    if (!placed.roots || placed.refused || path.empty() || path[0] != '/') return 0;
    const Roots& roots = *placed.roots;
    for (const Root* root : {&roots.data, &roots.wholeArchive, &roots.game}) {
        if (root->fd == placed.fd) return std::min(root->prefix.size(), path.size());
    }
    return 0;
}

bool IsOutsideRefusal(int error) { return error == EXDEV; }

bool LiesBeneathGameFolders(const std::string& path) { return WhyNotBeneathGameFolders(path) == 0; }

int WhyNotBeneathGameFolders(const std::string& path) {
    const Placed placed = Place(path);
    if (!placed.roots) return 0;
    if (placed.refused) return EXDEV;
    if (path.empty()) return ENOENT;
    if (path.size() >= PATH_MAX) return 0;  // nothing by that name can exist: its use finds nothing
    std::string rest = placed.rest;
    while (true) {
        const int fd = OpenBeneathRoot(placed.fd, rest, O_PATH, 0, placed.noLinks);
        if (fd >= 0) {
            ::close(fd);
            return 0;
        }
        if (errno != ENOENT && errno != ENOTDIR) return errno;
        size_t end = rest.size();
        while (end > 0 && rest[end - 1] == '/') --end;
        const size_t slash = end == 0 ? std::string::npos : rest.rfind('/', end - 1);
        const std::string last =
            rest.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1));
        // A part that does not exist yet cannot be climbed out of by the kernel, but a name that
        // climbs is no name of a file to be made.
        if (last == "..") return EXDEV;
        if (slash == std::string::npos) {
            if (rest == ".") return ENOENT;
            rest.assign(1, '.');
            continue;
        }
        rest = rest.substr(0, slash);
        if (rest.empty()) rest.assign(1, '.');
    }
}

namespace {

BeneathKind KindOf(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return BeneathKind::Other;
    if (S_ISDIR(status.st_mode)) return BeneathKind::Folder;
    return S_ISREG(status.st_mode) ? BeneathKind::Regular : BeneathKind::Other;
}

}  // namespace

BeneathEntry LookBeneath(const std::string& path) {
    const int folder = OpenBeneath(path, O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        ::close(folder);
        return {BeneathKind::Folder, 0};
    }
    const int error = errno;
    if (error == EXDEV || error == ELOOP) return {BeneathKind::Missing, error};
    // Not a folder, or one that cannot be read: what it is, as far as its entry shows.
    const int entry = OpenBeneath(path, O_PATH);
    if (entry < 0) return {BeneathKind::Missing, errno == ENOENT ? 0 : errno};
    const BeneathKind kind = KindOf(entry);
    ::close(entry);
    return {kind, kind == BeneathKind::Folder ? error : 0};
}

std::string LinkTextBeneath(const std::string& path) {
    std::string name;
    const int folder = OpenParentBeneath(path, name);
    if (folder < 0) return std::string();
    std::string target;
    if (!ReadLink(folder, name, target)) target.clear();
    ::close(folder);
    return target;
}
