#include "core/path_utils.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "platform/file_layer.h"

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
    if (path.find('\0') != std::string::npos) return false;
    // Absolute paths and network shares.
    if (path[0] == '/' || path[0] == '\\') return false;
    if (path.find(':') != std::string::npos || path.find('%') != std::string::npos) return false;
    if (path.find("..", 1) != std::string::npos) return false;
    if (path.find("./") != std::string::npos || path.find(".\\") != std::string::npos) return false;
    // A path that is ".." itself names the parent.
    if (path == "..") return false;
    if (strict >= 1 && (path.find("../") != std::string::npos || path.find("..\\") != std::string::npos)) return false;
    return true;
}

namespace {

namespace fs = std::filesystem;

// As the system resolves paths: no more links than this on one path.
constexpr int kMaxLinksFollowed = 40;

void PushComponents(const fs::path& path, std::vector<fs::path>& pending) {
    const fs::path relative = path.relative_path();
    std::vector<fs::path> parts(relative.begin(), relative.end());
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.push_back(*part);
}

// The real path of `path`: each existing component with its links followed, then the part that
// does not exist yet taken as written. Unlike a canonical path, a dangling link is followed to
// where it points, since a write through it would create the file there. Empty when a link
// cannot be read or the links loop.
std::string RealPathOf(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return std::string();
    std::vector<fs::path> pending;  // components still to walk, the next one last
    PushComponents(absolute, pending);
    fs::path resolved = "/";
    bool existing = true;
    int links = 0;
    while (!pending.empty()) {
        const fs::path part = pending.back();
        pending.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            resolved = resolved.parent_path();
            // Back above the part that does not exist: the links there count again.
            if (!existing) existing = fs::exists(fs::symlink_status(resolved, error));
            continue;
        }
        const fs::path candidate = resolved / part;
        if (existing) {
            const fs::file_status status = fs::symlink_status(candidate, error);
            if (fs::is_symlink(status)) {
                const fs::path target = fs::read_symlink(candidate, error);
                if (error || ++links > kMaxLinksFollowed) return std::string();
                if (target.is_absolute()) resolved = "/";
                PushComponents(target, pending);
                continue;
            }
            existing = fs::exists(status);
        }
        resolved = candidate;
    }
    return resolved.string();
}

bool IsInsideFolder(const std::string& real, const std::string& folder) {
    if (folder.empty()) return false;
    if (real.compare(0, folder.size(), folder) != 0) return false;
    return real.size() == folder.size() || real[folder.size()] == '/' || folder == "/";
}

}  // namespace

bool IsInsideGameFolder(const std::string& path) {
    if (path.empty()) return false;
    const std::string real = RealPathOf(path);
    if (real.empty()) return false;
    if (IsInsideFolder(real, RealPathOf(GetExeFolder()))) return true;
    // A game's own "Data" link is no such choice: it could lead to any folder of the user's.
    if (!g_DataFolderGiven || g_DataPath.empty()) return false;
    std::string data = ResolveGamePath(g_DataPath);
    while (data.size() > 1 && data.back() == '/') data.pop_back();
    return IsInsideFolder(real, RealPathOf(data)) || real == RealPathOf(ResolveGamePath(data + g_ArchiveExtension));
}

bool IsMovieFileName(const std::string& name) {
    if (name.size() < 4 || name[name.size() - 4] != '.') return false;
    std::string extension;
    for (size_t i = name.size() - 3; i < name.size(); ++i) {
        char c = name[i];
        extension += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return extension == "avi" || extension == "mp4" || extension == "mpg" || extension == "ogv";
}
