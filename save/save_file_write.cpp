#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "platform/folder_handle.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/game_runtime.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "save/save_file_format.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"

namespace {

// The free space asked for leaves this much room, as the original check does.
constexpr int64_t kFreeSpaceAllowance = 200;

std::string LastLineOf(SaveWriteMode mode) {
    return mode == SaveWriteMode::SaveCommand
               ? DescribeExecutionPoint()
               : TranslateMessageUtf8(L"セーブデータへの変数の書き込み(フレーム終了時処理)");
}

struct SaveFailureLines {
    std::string line1, line2, line3;
};

// The disk's and the permissions' reports are the ones the game's players know; every other
// cause is named (a link out, a link loop, a file where the folder should be, no descriptor left).
SaveFailureLines WriteFailureLines(SaveWriteMode mode, const std::string& fullPath, const PathRefusal& why) {
    if (why.kind == RefusalKind::NoRoom) {
        return {TranslateMessageUtf8(L"セーブ処理エラー：ハードディスク容量が足りませんでした"),
                TranslateMessageUtf8(L"不要なデータを削除して、ファイル容量を増やしてください"), LastLineOf(mode)};
    }
    if (why.kind == RefusalKind::Permission) {
        return {TranslateMessageUtf8(
                    L"エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください"),
                ShownSaveName(fullPath), LastLineOf(mode)};
    }
    return {FillPlaceholder(TranslateMessageUtf8(L"エラー：セーブデータが保存できませんでした。%s"),
                            RefusedPathCause(why)),
            ShownSaveName(fullPath), LastLineOf(mode)};
}

void LogSaveFailure(const SaveFailureLines& lines) {
    for (const std::string& line : {lines.line1, lines.line2, lines.line3, std::string("--------------------")}) {
        AppendErrorLog(line);
    }
}

// A save the load could not read back is not written; the old file stays. As after any failed
// write the slot keeps its records and flags: the next write into that save tries it again.
bool RefuseTooLargeSave(SaveWriteMode mode, const std::string& fullPath) {
    ReportSaveFailure(TranslateMessageUtf8(L"セーブ処理エラー：セーブデータが大きすぎるため保存できませんでした"),
                      ShownSaveName(fullPath), LastLineOf(mode));
    return false;
}

}  // namespace

namespace {

// Why no folder stands at `folder` (which lies beneath the game folder): a file or something
// else there, a link to nothing, or what making it answers (no room, a read-only disk, no access).
PathRefusal WhyNoFolderAt(const std::string& folder) {
    const BeneathEntry entry = LookBeneath(folder);
    if (entry.kind == BeneathKind::Regular || entry.kind == BeneathKind::Other) return RefusalOf(ENOTDIR);
    if (entry.kind == BeneathKind::Missing && entry.error == 0 && !LinkTextBeneath(folder).empty())
        return {RefusalKind::BrokenLink, ENOENT};
    if (entry.error != 0) return RefusalOf(entry.error);
    if (MakeFolder(folder)) return {};
    return RefusalOf(errno == 0 || errno == ENOENT ? EACCES : errno);
}

}  // namespace

// Why the place of `target` takes no save: its folder leads out or round in a loop, cannot be
// made, a file stands where the folder should be, or the file may not be replaced (a link, no
// write access, another account's file, something that is no file).
PathRefusal WhySaveIsRefused(const std::string& target) {
    const std::string folder = FolderOfPath(target);
    if (const PathRefusal why = WhyOutsideGameFolder(folder)) return why;
    if (!IsGameFolder(folder)) {
        if (const PathRefusal why = WhyNoFolderAt(folder)) return why;
    }
    const PathRefusal replace = WhyFileMayNotBeReplaced(target);
    if (!replace) return {};
    // Another account's plain file is told as such: no permission of this player's would help.
    if (replace.kind == RefusalKind::OtherAccount) return replace;
    if (const PathRefusal why = WhyOutsideGameFolder(target)) return why;
    const BeneathKind kind = LookBeneath(target).kind;
    if (kind == BeneathKind::Folder || kind == BeneathKind::Other) return {RefusalKind::NotAFile, EISDIR};
    if (replace.error == EMFILE || replace.error == ENFILE || replace.error == EROFS) return RefusalOf(replace.error);
    return RefusalOf(EACCES);
}

std::string ShownSaveName(const std::string& fullPath) {
    return fullPath.starts_with(g_ExeFolder) ? fullPath.substr(g_ExeFolder.size()) : fullPath;
}

void CreateSaveFolders(const std::string& target) {
    if (target.starts_with(g_ExeFolder)) CreateFoldersForPath(ShownSaveName(target), g_ExeFolder);
}

void ReportSaveWriteFailure(SaveWriteMode mode, const std::string& fullPath, const PathRefusal& why) {
    const SaveFailureLines lines = WriteFailureLines(mode, fullPath, why);
    ReportSaveFailure(lines.line1, lines.line2, lines.line3);
}

void LogSaveWriteFailure(SaveWriteMode mode, const std::string& fullPath, const PathRefusal& why) {
    const SaveFailureLines lines = WriteFailureLines(mode, fullPath, why);
    LogSaveFailure(lines);
    std::fprintf(stderr, "%s\n%s\n%s\n", lines.line1.c_str(), lines.line2.c_str(), lines.line3.c_str());
}

void ReportSaveFailure(const std::string& line1, const std::string& line2, const std::string& line3) {
    if (g_CoreState.runtime.reloadMark || g_CoreState.runtime.request.Stopped()) {
        LogSaveFailure({line1, line2, line3});
        return;
    }
    ShowErrorBox(false, line1, line2, line3);
}

PathRefusal PutSaveImage(const std::string& fullPath, const std::vector<uint8_t>& image) {
    // The existing folders and file are matched whatever their case, so one save is one file.
    const std::string target = ResolveGamePath(fullPath);
    CreateSaveFolders(target);
    if (const PathRefusal why = WhySaveIsRefused(target)) return why;
    const int64_t freeBytes = FreeBytesBeside(target);
    if (freeBytes >= 0 && freeBytes < static_cast<int64_t>(image.size()) - kFreeSpaceAllowance)
        return RefusalOf(ENOSPC);
    FileWriteError error;
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    if (!WriteFileAtomically(target, bytes, &error)) return RefusalOf(error.code != 0 ? error.code : EIO, target);
    return {};
}

bool WriteSaveFile(SaveWriteMode mode, const SaveFilePath& path, SaveSlot& slot) {
    SaveManager& manager = g_SaveState.saveManager;
    const std::string& fullPath = path.fullPath;
    const std::string& key = path.key;
    manager.pending[fullPath] = 0;
    std::vector<uint8_t> image = BuildSaveImage(slot);
    // Set by every attempt, as building the image does: a failed write leaves the slot's records
    // (and this flag, system value 24) as the game made them; the old file stays on disk.
    slot.state.savedDataFlag = 1;
    if (image.empty()) return RefuseTooLargeSave(mode, fullPath);
    if (mode == SaveWriteMode::FrameEndFlush) {
        // The disk's part goes to the writer thread; a failure there is reported at a later flush.
        QueueSaveWrite(mode, fullPath, std::move(image));
    } else {
        // A save command reports at once, and its file must not be overtaken by an older write.
        WaitForSaveWrites();
        if (const PathRefusal why = PutSaveImage(fullPath, image)) {
            // The slot keeps the game's copy and its loaded flag: reads see what the game saved,
            // and the next write into this save writes it whole.
            ReportSaveWriteFailure(mode, fullPath, why);
            return false;
        }
    }
    manager.loaded[key] = 1;
    manager.missing[key] = 0;
    return true;
}
