#include "core/file_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "platform/message_box.h"
#include "platform/names_by_ending.h"
#include "core/path_utils.h"
#include "core/string_utils.h"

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
    return Lowercase(a) == Lowercase(b) || IsSameGameEntry(a, b);
}

// Every step names its file beneath the game folder's handle, so a link swapped in mid-way
// leads nowhere.
bool MoveContents(const std::string& source, const std::string& target) {
    if (!MakeFolder(target)) return false;
    std::vector<GameFolderEntry> entries;
    if (!ListGameFolder(source, entries)) return false;
    for (const GameFolderEntry& entry : entries) {
        if (entry.name[0] == '.') continue;
        const std::string from = source + "/" + entry.name;
        const std::string to = target + "/" + entry.name;
        // A link is never followed, neither to read what it names nor to write there: the link
        // itself is removed.
        if (IsLinkEntry(from)) {
            if (!RemoveEntry(from, false)) return false;
        } else if (entry.folder) {
            if (!MoveContents(from, to) || !RemoveEntry(from, true)) return false;
        } else if (!CopyFileAtomically(from, to) || !RemoveEntry(from, false)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string CreateFoldersForPath(const std::string& path, const std::string& baseFolder) {
    if (path.find(":\\") != std::string::npos) return std::string();
    std::string relative = ReplaceAll(ReplaceAll(path, "\\", "/"), "..", "");
    std::string folder = ReplaceAll(baseFolder, "//", "/");
    // Decided for the whole path before anything is made, so a refused path creates nothing;
    // each folder is then made beneath the game folder's handle.
    if (!IsInsideGameFolder(folder + relative)) return std::string();
    size_t segmentStart = 0;
    size_t slash;
    while ((slash = relative.find('/', segmentStart)) != std::string::npos) {
        // A folder there in any letter case is the one meant, as every lookup finds it: one more
        // beside it would split the game's files over two folders.
        folder = ResolveGamePath(folder + relative.substr(segmentStart, slash - segmentStart)) + "/";
        MakeFolder(folder);
        segmentStart = slash + 1;
    }
    return relative.substr(segmentStart);
}

bool MoveFolderContents(const std::string& source, const std::string& target) {
    if (source.empty() || target.empty()) return false;
    std::string from = WithTrailingSeparator(source);
    std::string to = WithTrailingSeparator(target);
    // A linked source is refused even when it leads inside: its files are deleted after the copy.
    if (IsLinkEntry(from.substr(0, from.size() - 1))) return false;
    if (!IsGameFolder(from) || SameFolder(from, to)) return false;
    return MoveContents(from.substr(0, from.size() - 1), to.substr(0, to.size() - 1));
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    // The new file replaces whatever entry stands at `path` (a link included) by a rename within
    // its folder, which is opened beneath the game folder's handle.
    FileWriteError error;
    if (WriteFileAtomically(path, bytes, &error)) return true;
    // The reports of a failed write say what the game's players know; the cause goes beside them.
    if (error.why) PrintRefusalBeside(path, error.why);
    return false;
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
    return FilesEndingIn(ListNamesByEnding(folder, {extension}), extension);
}

std::string RefusedPathCause(const PathRefusal& why) {
    switch (why.kind) {
        case RefusalKind::LeadsOut: return TranslateMessageUtf8(L"ゲームフォルダの外を指すリンクのため、開きません。");
        case RefusalKind::LinkLoop:
            return TranslateMessageUtf8(L"自分自身へ戻る（循環する）リンクのため、開けません。");
        case RefusalKind::NotAFolder:
            return TranslateMessageUtf8(L"フォルダの名前の場所にファイルがあるため、開けません。");
        case RefusalKind::OutOfDescriptors:
            return TranslateMessageUtf8(L"同時に開けるファイルの数が上限に達しているため、開けません。");
        case RefusalKind::BrokenLink: return TranslateMessageUtf8(L"リンク先が存在しないリンクのため、開けません。");
        case RefusalKind::NotAFile:
            return TranslateMessageUtf8(
                L"ファイルの名前の場所にファイルでないもの（フォルダや名前付きパイプなど）があるため、開けません。");
        case RefusalKind::ReadOnly:
            return TranslateMessageUtf8(L"読み取り専用のファイルシステムにあるため、書き込めません。");
        case RefusalKind::NoRoom:
            return TranslateMessageUtf8(
                L"ディスクの空き容量（またはファイル数の上限）が足りないため、書き込めません。");
        case RefusalKind::WriteRemoved:
            return TranslateMessageUtf8(L"書きかけのファイルが他のプログラムに削除されたため、書き込めません。");
        case RefusalKind::OtherAccount:
            return TranslateMessageUtf8(L"他のアカウントのファイルのため、書き換えません。");
        case RefusalKind::Permission: return TranslateMessageUtf8(L"ファイルのアクセス権限がないため、開けません。");
        default:
            return FillPlaceholder(TranslateMessageUtf8(L"システムに拒否されたため、開けません。(%s)"),
                                   std::strerror(why.error));
    }
}

void PrintRefusalBeside(const std::string& report, const PathRefusal& why) {
    std::fprintf(stderr, "%s\n%s\n", report.c_str(), RefusedPathCause(why).c_str());
    std::fflush(stderr);
}
