#include "platform/folder_names.h"

#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/window.h"

namespace {

// A folder of a million names takes a while to read: the close is looked at as the names go by.
constexpr size_t kNamesBetweenLooks = 256;

EntryKind KindOfMode(mode_t mode) {
    if (S_ISLNK(mode)) return EntryKind::Link;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::Regular;
    return EntryKind::Other;
}

// A file system that gives no kind in its listing is asked for the entry itself.
EntryKind KindOf(int folder, const struct dirent& entry) {
    switch (entry.d_type) {
        case DT_LNK: return EntryKind::Link;
        case DT_DIR: return EntryKind::Folder;
        case DT_REG: return EntryKind::Regular;
        case DT_UNKNOWN: break;
        default: return EntryKind::Other;
    }
    struct stat info {};
    if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::Other;
    return KindOfMode(info.st_mode);
}

}  // namespace

bool IsFolderEntry(int folder, const std::string& name) {
    struct stat info;
    return fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

FolderVisit VisitFolderNames(int fd, const std::function<bool(const FolderName&)>& visit) {
    return VisitFolderNamesFrom(fd, 0, visit);
}

FolderVisit VisitFolderNamesFrom(int fd, long position, const std::function<bool(const FolderName&)>& visit) {
    const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (folder == nullptr) {
        if (listed >= 0) ::close(listed);
        return FolderVisit::Unreadable;
    }
    if (position != 0) ::seekdir(folder, position);
    FolderVisit result = FolderVisit::Whole;
    size_t seen = 0;
    errno = 0;
    long before = position;
    FolderName current;
    while (const struct dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        const long at = before;
        before = ::telldir(folder);
        if (name == "." || name == "..") continue;
        if (++seen % kNamesBetweenLooks == 0 && ProcessMessagesIfDue(kAnswerIntervalMs) != 0) {
            result = FolderVisit::Stopped;
            break;
        }
        // One record for every entry: its name's room is reused, not allocated a million times.
        current.name.assign(name);
        current.kind = KindOf(::dirfd(folder), *entry);
        current.position = at;
        if (!visit(current)) {
            result = FolderVisit::Stopped;
            break;
        }
        errno = 0;
    }
    if (result == FolderVisit::Whole && errno != 0) result = FolderVisit::Unreadable;  // a read error ends it part-way
    ::closedir(folder);
    return result;
}

bool ReadFolderNames(int fd, std::vector<FolderName>& names) {
    names.clear();
    const FolderVisit read = VisitFolderNames(fd, [&](const FolderName& entry) {
        if (names.size() == kMostFolderNames) return false;
        names.push_back(entry);
        return true;
    });
    if (read != FolderVisit::Whole) names.clear();
    return read == FolderVisit::Whole;
}
