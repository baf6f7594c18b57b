#include "save/slot_variables.h"

#include <cerrno>
#include <functional>

#include "i18n/message_dictionary.h"
#include "platform/file_append.h"
#include "platform/file_layer.h"
#include "core/path_utils.h"
#include "save/pending_save_writes.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"

namespace {

// The self variables of the event that runs the command: a save has no such event.
bool IsRunningEventMapSelfId(int32_t id) { return id >= 1100000 && id <= 1199999; }
bool IsRunningEventCommonSelfId(int32_t id) { return id >= 1600000 && id <= 1699999; }

// The slot of a readable save, or null.
SaveSlot* LoadedSlot(int32_t slot, const std::string& prefixOrName) {
    if (!LoadSaveFile(slot, false, prefixOrName)) return nullptr;
    return &g_SaveState.saveManager.Slot(MakeSaveFilePath(slot, prefixOrName).key);
}

// Before the first write into a file this run: its folders exist, and it can be replaced. A new
// file exists from this command on (empty until the frame-end write); an existing file's bytes
// stay untouched until that write puts the whole save in its place.
void PrepareFile(const std::string& fullPath) {
    const std::string target = ResolveGamePath(fullPath);
    CreateSaveFolders(target);
    const PathRefusal why = WhySaveIsRefused(target);
    errno = 0;
    // Appending nothing makes the file when it is missing: the file layer has no plainer call for it.
    if (!why && (GameFileExists(target) || AppendToRegularFile(target, {}))) return;
    ReportSaveWriteFailure(SaveWriteMode::SaveCommand, fullPath, why ? why : RefusalOf(errno != 0 ? errno : EACCES));
}

void WriteIntoSlot(int32_t slot, const std::string& prefixOrName, const std::function<void(SaveSlot&)>& write) {
    SaveManager& manager = g_SaveState.saveManager;
    const SaveFilePath path = MakeSaveFilePath(slot, prefixOrName);
    const bool wasLoaded = manager.IsLoaded(path.key);
    LoadSaveFile(slot, false, prefixOrName);
    SaveSlot& target = manager.Slot(path.key);
    if (!manager.IsLoaded(path.key)) target.ResetRecords();
    if (!wasLoaded) PrepareFile(path.fullPath);
    write(target);
    MarkSaveWritePending(path.fullPath);
    manager.missing[path.key] = 0;
    manager.loaded[path.key] = 1;
}

}  // namespace

int32_t ReadSaveSlotVariable(int32_t slot, int32_t id, const std::string& prefixOrName) {
    if (slot < 0 || IsRunningEventMapSelfId(id) || IsRunningEventCommonSelfId(id)) return 0;
    SaveSlot* loaded = LoadedSlot(slot, prefixOrName);
    return loaded ? loaded->variables.GetNumber(id, &loaded->variableDb) : 0;
}

std::string ReadSaveSlotStringVariable(int32_t slot, int32_t id, const std::string& prefixOrName) {
    if (slot < 0) return TranslateMessageUtf8(L"ERROR -1番目以下のデータを読みに行っています");
    if (IsRunningEventCommonSelfId(id)) return std::string();
    SaveSlot* loaded = LoadedSlot(slot, prefixOrName);
    return loaded ? loaded->variables.GetString(id, &loaded->variableDb) : std::string();
}

void WriteSaveSlotVariable(int32_t slot, int32_t id, int32_t value, const std::string& prefixOrName) {
    if (IsRunningEventMapSelfId(id) || IsRunningEventCommonSelfId(id) || slot < 0) return;
    WriteIntoSlot(slot, prefixOrName,
                  [&](SaveSlot& target) { target.variables.SetNumber(id, value, &target.variableDb); });
}

void WriteSaveSlotStringVariable(int32_t slot, int32_t id, const std::string& value, const std::string& prefixOrName) {
    if (IsRunningEventCommonSelfId(id) || slot < 0) return;
    WriteIntoSlot(slot, prefixOrName,
                  [&](SaveSlot& target) { target.variables.SetString(id, &target.variableDb, value); });
}
