// Loading a save file into its cached slot, with every test of the file in order.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/input_replay.h"
#include "core/save_buffer.h"
#include "core/string_utils.h"
#include "data/data_file_reader.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/load_messages.h"
#include "world/world_state.h"
#include "save/save_apply.h"
#include "save/save_file_format.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"

namespace {

// Gives the file a free name with `suffix` ("x" added while taken); the new name, or the old
// one when it cannot be renamed.
std::string RenameAside(const std::string& fullPath, const char* suffix) {
    std::string renamed = RenameWithSuffix(fullPath, suffix);
    return renamed.empty() ? fullPath : renamed;
}

// The report names the file as it now stands, and where the game met it, whatever part of the
// file was damaged: a line with nothing to say would stand empty in the band and the log.
bool RefuseBrokenFile(SaveSlot& slot, const std::string& fullPath) {
    slot = SaveSlot();
    const std::string renamed = RenameAside(fullPath, ".broken");
    // Released before the report: a report may flush pending writes through the same buffer.
    g_SaveBuffer.Release();
    ShowErrorBox(true, TranslateMessageUtf8(L"セーブデータが破損しています、.brokenファイルに置き換えました"), renamed,
                 DescribeExecutionPoint());
    return false;
}

bool AnyKey(const uint8_t keys[3]) { return keys[0] != 0 || keys[1] != 0 || keys[2] != 0; }

// The byte sum over the plain bytes from the start tag to the end tag. A mismatch is reported
// and the file renamed ".broken"; the running game goes on. The buffer is given up before, so
// that the report's flush of pending writes finds it free; `checked` keeps its bytes.
bool CheckByteSum(const uint8_t keys[3], uint8_t check, const std::string& fullPath, SaveBuffer& checked) {
    const int32_t end = g_SaveBuffer.position;
    checked = std::move(g_SaveBuffer);
    g_SaveBuffer = SaveBuffer();
    if (!AnyKey(keys)) return true;
    const bool intact =
        UnscrambleAndCheckDataFile(checked.data.data(), kSaveScrambleStart, end, 0, keys, 3, check, fullPath);
    ShowLoadMessages();
    return intact;
}

// A save whose variable database was never written (made from nothing by a variable write)
// cannot become the running game: the game ends, as it cannot go on from such a save.
bool RefuseSaveWithoutDatabase() {
    ShowErrorBox(true,
                 TranslateMessageUtf8(
                     L"マップならびに可変DB情報が保存されていないセーブデータをロードしました、ゲームを終了します"),
                 DescribeExecutionPoint(), std::string());
    g_CoreState.runtime.request.EndOnError();
    return false;
}

void StartReplay(const SaveSlot& slot) {
    g_CoreState.runtime.request.ResetGame();
    g_ReplayPlaying = 1;
    g_ReplayStopRequested = 0;
    g_CoreState.inputReplay = slot.replay;
}

}  // namespace

bool ReadSaveHeader() {
    SaveBuffer& buffer = g_SaveBuffer;
    std::string title;
    int16_t version = 0;
    if (!buffer.ReadText16(title) || !buffer.ReadShort(version)) return false;
    buffer.version = version;
    const std::string& gameTitle = g_GameInfo.Texts.empty() ? std::string() : g_GameInfo.Texts[0];
    const bool otherGame = title != gameTitle;
    if (!otherGame && version < kFirstUnreadableSaveVersion) return true;

    const std::string renamed = RenameAside(g_SaveState.saveManager.lastFileName, ".anotherGame");
    buffer.Release();
    const std::string line2 =
        otherGame ? FillPlaceholder(
                        TranslateMessageUtf8(
                            L"異なるゲーム「%s」のセーブデータをロードしようとしました。セーブファイル名を変更します"),
                        title)
                  : TranslateMessageUtf8(
                        L"新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n"
                        L"読み込めないためセーブファイル名を変更します。");
    ShowErrorBox(true, TranslateMessageUtf8(L"【セーブエラー】"), line2,
                 FillPlaceholder(TranslateMessageUtf8(L"ファイル 「%s」 を削除して下さい"), renamed));
    return false;
}

namespace {

// With `load` the file is checked whole for a load into the running game and handed there;
// otherwise it is read into its cached slot.
bool ReadSaveFile(int32_t slotNumber, std::optional<SaveLoadRequest>* load, bool startReplay,
                  const std::string& prefixOrName) {
    const bool apply = load != nullptr;
    SaveManager& manager = g_SaveState.saveManager;
    const SaveFilePath path = MakeSaveFilePath(slotNumber, prefixOrName);
    if (!apply && !startReplay) {
        if (manager.IsLoaded(path.key)) return true;
        if (manager.IsMissing(path.key)) return false;
    }
    // A write of this file still on its way to the disk lands first.
    WaitForSaveWrites();
    manager.lastFileName = path.fullPath;
    SaveBuffer& buffer = g_SaveBuffer;
    buffer.overrun = 0;

    std::vector<uint8_t> bytes;
    int64_t size = 0;
    const WholeFileRead read = ReadWholeGameFileWithin(path.fullPath, bytes, kMaxSaveFileBytes, &size);
    if (read != WholeFileRead::Read && read != WholeFileRead::TooLarge) {
        manager.missing[path.key] = 1;
        return false;
    }
    manager.missing[path.key] = 0;

    // A load into the running game is first read whole into a slot of its own: nothing of the
    // running game is touched before the file has passed every test.
    SaveSlot scratch;
    SaveSlot& slot = apply ? scratch : manager.Slot(path.key);
    slot.ResetRecords();
    // Larger than any save the player writes: damaged.
    if (read == WholeFileRead::TooLarge) return RefuseBrokenFile(slot, path.fullPath);
    if (size < kSaveMinimumBytes) return false;
    buffer.BeginRead(std::move(bytes), static_cast<int32_t>(size));
    buffer.position = kSaveScrambleStart;

    const uint8_t keys[3] = {buffer.data[kSaveKeyOffsets[0]], buffer.data[kSaveKeyOffsets[1]],
                             buffer.data[kSaveKeyOffsets[2]]};
    uint8_t check = buffer.data[kSaveCheckOffset];
    uint8_t unusedCheck = 0;
    UnscrambleAndCheckDataFile(buffer.data.data(), kSaveScrambleStart, buffer.size, 3, keys, 0, unusedCheck,
                               path.fullPath);
    buffer.utf8Text = buffer.data[kSaveTextTagOffset] == kSaveUtf8Tag ? 1 : 0;

    uint8_t tag = 0;
    buffer.ReadByte(tag);
    if (tag != kSaveStartTag) return RefuseBrokenFile(slot, path.fullPath);
    if (!ReadSaveHeader()) {
        buffer.Release();
        return false;
    }
    const int32_t bodyStart = buffer.position;
    ReadSaveBody(slot, false, startReplay);
    if (buffer.overrun != 0 || buffer.size - buffer.position > kSaveMaxTrailingBytes) {
        return RefuseBrokenFile(slot, path.fullPath);
    }
    if (!buffer.ReadByte(tag)) {
        buffer.Release();
        return false;
    }
    if (tag != kSaveEndTag) return RefuseBrokenFile(slot, path.fullPath);
    SaveBuffer checked;
    if (!CheckByteSum(keys, check, path.fullPath, checked)) {
        slot = SaveSlot();
        return false;
    }

    slot.Relink();
    slot.state.savedDataFlag = 1;
    if (apply) {
        if (slot.variableDb.types.empty()) return RefuseSaveWithoutDatabase();
        // A save whose map is gone (say, removed by an update of the game) cannot become the
        // running game: it is refused before the game is reset for it.
        if (!g_WorldState.currentMap.CanLoad(slot.map.mapId)) return RefuseBrokenFile(slot, path.fullPath);
        // Read again into the running game once no interpreter context is in use.
        checked.position = bodyStart;
        *load = SaveLoadRequest{slotNumber, std::move(checked)};
        return true;
    }
    manager.loaded[path.key] = 1;
    if (startReplay) StartReplay(slot);
    return true;
}

}  // namespace

bool LoadSaveFile(int32_t slot, bool startReplay, const std::string& prefixOrName) {
    return ReadSaveFile(slot, nullptr, startReplay, prefixOrName);
}

std::optional<SaveLoadRequest> CheckSaveForLoad(int32_t slot, const std::string& prefixOrName) {
    std::optional<SaveLoadRequest> load;
    ReadSaveFile(slot, &load, false, prefixOrName);
    return load;
}
