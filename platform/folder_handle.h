#pragma once
// Game files are reached beneath directory handles opened once: the game folder's and, when the
// user names one elsewhere, the data folder's. The kernel resolves each name beneath its handle
// and refuses one that leads out, by ".." or by a link, so what is checked is what is used.
// While no game folder is set (tools, unit tests), paths are used as they are.
#include <string>

// Opens `folder` (absolute, ending in "/") as the game folder's handle; empty drops every handle.
void SetGameFolderHandle(const std::string& folder);
// A data folder the user named elsewhere: its handle, and its whole-data archive beside it,
// which alone of that folder's neighbours may be read. Empty `folder` drops it.
void SetUserDataFolderHandle(const std::string& folder, const std::string& wholeArchive);

// Opens `path` beneath the handle whose folder it names (relative paths: the current folder's
// while no game folder is set, else refused), as openat() would with `flags`. A descriptor, or
// -1 with errno; a path that is no game path, or leads out, gives EXDEV or ELOOP.
int OpenBeneath(const std::string& path, int flags, unsigned mode = 0);
// The reports of a file that cannot be opened name what its kind usually lacks (a missing
// database, a folder's permissions): when `error` says the process is out of descriptors, one
// line, said once a process, names the real cause before them. Keeps errno.
void ReportIfOutOfDescriptors(int error);
// Opens the folder that holds `path` (for reading, as a folder) and gives its last component in
// `name`: for the calls that act on a name within a folder (renameat, unlinkat, mkdirat).
// -1 with errno when refused or missing, EINVAL when `path` names no entry ("", ".", "..").
int OpenParentBeneath(const std::string& path, std::string& name);
// How much of `path` names the folder of the handle it is opened beneath, as written (0 while no
// game folder is set, or for a path beneath none): where a walk of its components starts.
size_t HandleFolderLength(const std::string& path);
// Whether an errno of the calls above means "refused: it leads out" (EXDEV). ELOOP is a link
// loop, or a link in a place where none is followed (O_NOFOLLOW); a link beside a data folder,
// where none may be, is refused as leading out.
bool IsOutsideRefusal(int error);
// Whether `path`, as far as it exists, lies beneath a handle: its existing part opens beneath
// one, and the part that does not exist yet holds no "..". True for every path while no game
// folder is set. For reports, and for refusals that must come before the first step (a path
// whose folders would be made); reads and writes need no such check, since their open refuses
// by itself.
bool LiesBeneathGameFolders(const std::string& path);
// Why `path` does not lie beneath a handle, as LiesBeneathGameFolders finds it, for reports that
// name the cause: 0 when it does, EXDEV when it leads out, ELOOP when a link on it leads round in
// a loop, else the system's error (EACCES ...).
int WhyNotBeneathGameFolders(const std::string& path);

// What the start sees at a game path, looked at through the handles only: a folder (opened for
// reading, so it can be listed), a regular file, something else, or nothing; with the system's
// error when it cannot be opened (EXDEV: it leads out, ELOOP: a link loop, EACCES ...). A link
// counts as what it names beneath the handle.
enum class BeneathKind { Missing, Folder, Regular, Other };
struct BeneathEntry {
    BeneathKind kind = BeneathKind::Missing;
    int error = 0;
};
BeneathEntry LookBeneath(const std::string& path);
// The text of the link `path`, read from the folder that holds it, opened beneath a handle;
// empty when it is no link or cannot be reached.
std::string LinkTextBeneath(const std::string& path);

// The walk that stands in for openat2 where the kernel or a sandbox refuses the call itself: `rest` opened below `folder`
// one component at a time with O_NOFOLLOW, links inside followed by hand, ".." kept from
// climbing above `folder`, absolute links refused.
int OpenBeneathByWalk(int folder, const std::string& rest, int flags, unsigned mode);
