/*
 * Deletes a tree depth first. RemoveTreeBeneath opens the parent folder, RemoveWithin deals with
 * one name in it, and EmptyFolder calls RemoveWithin back for the entries of a folder just opened.
 * Failures travel up as false.
 */
#include "platform/remove_tree.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_handle.h"
#include "platform/folder_names.h"

namespace {

bool RemoveWithin(int parent, const std::string& name, int depth);

// Removes everything in the open folder `fd`.
bool EmptyFolder(int fd, int depth) {
    std::vector<FolderName> names;
    if (!ReadFolderNames(fd, names)) return false;
    bool emptied = true;
    // The call stands left of && so that it runs even after an earlier entry failed; swapped, one
    // failure would spare all later entries.
    for (const FolderName& entry : names) emptied = RemoveWithin(fd, entry.name, depth + 1) && emptied;
    return emptied;
}

bool RemoveWithin(int parent, const std::string& name, int depth) {
    struct stat info {};
    // A name that is already gone counts as removed.
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0;
    // Each level keeps a descriptor open while its entries go, so the depth is bounded.
    if (depth > kDeepestGameFolder) return false;
    // O_NOFOLLOW: a link put there since the look above is refused, not entered.
    const int folder = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return false;
    const bool emptied = EmptyFolder(folder, depth);
    ::close(folder);
    return emptied && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

bool RemoveTreeBeneath(const std::string& path) {
    std::string name;
    const int parent = OpenParentBeneath(path, name);
    if (parent < 0) return false;
    const bool removed = RemoveWithin(parent, name, 0);
    ::close(parent);
    return removed;
}
