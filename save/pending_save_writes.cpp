#include "save/pending_save_writes.h"

#include <algorithm>

#include "core/save_buffer.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"

void FlushPendingSaveWrites() {
    // A load holds the one save buffer (its report may ask for a flush): the writes wait for
    // the next flush instead of overwriting the file being read.
    if (!g_SaveBuffer.data.empty()) return;
    ReportFailedSaveWrites();
    SaveManager& manager = g_SaveState.saveManager;
    // In path order; a write only clears its own flag, so the walk stays valid.
    for (auto& [path, flag] : manager.pending) {
        if (flag != 1) continue;
        const SaveFilePath file{path, SaveKeyOf(path)};
        WriteSaveFile(SaveWriteMode::FrameEndFlush, file, manager.Slot(file.key));
    }
    manager.pending.clear();
}

void MarkSaveWritePending(const std::string& fullPath) {
    SaveManager& manager = g_SaveState.saveManager;
    if (auto marked = manager.pending.find(fullPath); marked != manager.pending.end() && marked->second == 1) return;
    const auto files = static_cast<size_t>(std::count_if(manager.pending.begin(), manager.pending.end(),
                                                         [](const auto& entry) { return entry.second == 1; }));
    if (files > 0 && files >= SaveQueueRoom()) FlushPendingSaveWrites();
    manager.pending[fullPath] = 1;
}
