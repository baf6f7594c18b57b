/*
 * Answers questions about paths: where the game folder is, whether a path's spelling is
 * acceptable, why a file could not be read, and how a name splits. The spelling test works on the
 * text alone, while containment and read failures are put to the folder layer, which looks at the
 * real entries.
 */
#include "core/path_utils.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"

std::string GetExeFolder() {
    // The game folder stands where the executable's folder stood; before the start-up has
    // chosen it, the current folder is the game folder.
    if (!g_ExeFolder.empty()) return g_ExeFolder;
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::wstring GetExeFolderWide() { return Utf8ToWide(GetExeFolder()); }

std::string ResolvePathKind(const std::string& path, int kind) {
    if (kind == 0 || kind == 2) return path;
    if (kind == 1) return GetExeFolder();
    return std::string();
}

bool IsSafeGamePath(const std::string& path, int strict) {
    if (path.empty()) return false;
    // C file calls stop at a null byte and would see a shorter path than the one tested here.
    if (path.find('\0') != std::string::npos) return false;
    // Absolute paths and network shares.
    if (path[0] == '/' || path[0] == '\\') return false;
    if (path.find(':') != std::string::npos || path.find('%') != std::string::npos) return false;
    // The search starts at index 1, so "a..b" is refused while "..b" passes.
    if (path.find("..", 1) != std::string::npos) return false;
    // Refuses a dot right before a slash: "./a" and "../a", but also "a./b".
    if (path.find("./") != std::string::npos || path.find(".\\") != std::string::npos) return false;
    // A path that is ".." itself names the parent.
    if (path == "..") return false;
    if (strict >= 1 && (path.find("../") != std::string::npos || path.find("..\\") != std::string::npos)) return false;
    return true;
}

bool IsInsideGameFolder(const std::string& path) { return LiesBeneathGameFolders(path); }

PathRefusal WhyOutsideGameFolder(const std::string& path) { return RefusalOf(WhyNotBeneathGameFolders(path), path); }

PathRefusal WhyUnreadable(const std::string& path) {
    const std::string real = ResolveGamePath(path);
    const BeneathEntry entry = LookBeneath(real);
    switch (entry.kind) {
        case BeneathKind::Missing:
            // A recorded error is reported first; then link text at a missing entry means a link
            // without a target, and otherwise the empty refusal stands for a plain missing file.
            if (entry.error != 0) return RefusalOf(entry.error, real);
            if (!LinkTextBeneath(real).empty()) return {RefusalKind::BrokenLink, ENOENT};
            return {};
        case BeneathKind::Folder:
        case BeneathKind::Other: return {RefusalKind::NotAFile, EISDIR};
        case BeneathKind::Regular: break;
    }
    // Opened now, it was not when it was read: no cause to name.
    const int error = RegularFileOpenError(real);
    // The lookup has just found a regular file, so ENOENT means it vanished in between and is
    // passed on as 0.
    return RefusalOf(error == ENOENT ? 0 : error);
}

std::string FolderOfPath(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // "a/b" gives "a", and "/a" gives "/" rather than an empty text.
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsMovieFileName(const std::string& name) {
    // The length test comes first because size() - 4 would wrap on shorter names. "clip.mpeg"
    // fails here, its dot being fifth from the end.
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string extension;
    for (size_t i = name.size() - 3; i < name.size(); ++i) {
        char c = name[i];
        extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return extension == "avi" || extension == "mp4" || extension == "mpg" || extension == "ogv";
}
