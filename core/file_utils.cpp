#include "core/file_utils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/path_utils.h"
#include "core/string_utils.h"
#include "i18n/message_dictionary.h"
#include "platform/file_write.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;

namespace {

std::string Lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string WithTrailingSeparator(std::string folder) {
    if (folder.back() == '\\') folder.back() = '/';
    if (folder.back() != '/') folder += '/';
    return folder;
}

bool SameFolder(const std::string& a, const std::string& b) {
    if (Lowercase(a) == Lowercase(b)) return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

bool IsLink(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

bool MoveContents(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::create_directory(target, ec);
    if (!fs::is_directory(target, ec)) return false;
    // Collect first: the walk removes what it has moved.
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) return false;
    for (const fs::directory_entry& entry : entries) {
        std::string name = entry.path().filename().string();
        if (!name.empty() && name[0] == '.') continue;
        // A link is never followed, neither to read what it names nor to write there: the link
        // itself is removed.
        if (entry.is_symlink(ec)) {
            if (!fs::remove(entry.path(), ec)) return false;
            continue;
        }
        fs::path destination = target / name;
        if (!IsInsideGameFolder(destination.string())) return false;
        if (entry.is_directory(ec)) {
            if (!MoveContents(entry.path(), destination)) return false;
            if (!fs::remove(entry.path(), ec)) return false;
        } else {
            if (!fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing, ec)) return false;
            if (!fs::remove(entry.path(), ec)) return false;
        }
    }
    return true;
}

}  // namespace

std::string CreateFoldersForPath(const std::string& path, const std::string& baseFolder) {
    if (path.find(":\\") != std::string::npos) return std::string();
    std::string relative = ReplaceAll(ReplaceAll(path, "\\", "/"), "..", "");
    std::string folder = ReplaceAll(baseFolder, "//", "/");
    // Decided for the whole path before anything is made, so a refused path creates nothing.
    if (!IsInsideGameFolder(folder + relative)) return std::string();
    size_t segmentStart = 0;
    size_t slash;
    while ((slash = relative.find('/', segmentStart)) != std::string::npos) {
        folder += relative.substr(segmentStart, slash - segmentStart) + "/";
        std::error_code ec;
        fs::create_directory(folder, ec);
        segmentStart = slash + 1;
    }
    return relative.substr(segmentStart);
}

bool MoveFolderContents(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) return false;
    std::string from = WithTrailingSeparator(source);
    std::string to = WithTrailingSeparator(target);
    std::error_code ec;
    // A linked source is refused even when it leads inside: its files are deleted after the copy.
    if (IsLink(from.substr(0, from.size() - 1))) return false;
    if (!fs::is_directory(from, ec) || SameFolder(from, to)) return false;
    if (!IsInsideGameFolder(from) || !IsInsideGameFolder(to)) return false;
    return MoveContents(from, to);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // The new file replaces whatever entry stands at `path` (a link included) by a rename, so
    // only the folder it lands in has to lie inside the game folder.
    const fs::path folder = fs::path(path).parent_path();
    if (!IsInsideGameFolder(folder.empty() ? "." : folder.string())) return false;
    return WriteFileAtomically(path, bytes);
}

bool WriteTextFile(const std::string& text, const std::string& path) {
    bool written = WriteFileBytes(path, text);
    if (!written) {
        ShowMessageBox(TranslateMessageUtf8(L"書き込みエラー"),
                       FormatString(TranslateMessageUtf8(
                                        L"%sに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"),
                                    path.c_str()));
    }
    return written;
}

std::vector<std::string> ListFilesWithExtension(const std::string& folder, const std::string& extension) {
    std::vector<std::string> names;
    std::string wanted = Lowercase(extension);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (name.size() >= wanted.size() && Lowercase(name.substr(name.size() - wanted.size())) == wanted) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return Lowercase(a) < Lowercase(b); });
    return names;
}
