#include "save/pending_save_writes.h"

#include <algorithm>
#include <vector>

#include "core/save_buffer.h"
#include "save/save_files.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "save/save_writer.h"

namespace {

// Set while a flush runs: a report it shows may be asked for another one.
bool g_flushing = false;

class FlushScope {
public:
    FlushScope() { g_flushing = true; }
    ~FlushScope() { g_flushing = false; }
    FlushScope(const FlushScope&) = delete;
    FlushScope& operator=(const FlushScope&) = delete;
};

}  // namespace

void FlushPendingSaveWrites() {
    // A load holds the one save buffer (its report may ask for a flush): the writes wait for
    // the next flush instead of overwriting the file being read.
    if (!g_SaveBuffer.data.empty()) return;
    // The flush under way writes every marked file; a second walk would only race it.
    if (g_flushing) return;
    const FlushScope scope;
    ReportFailedSaveWrites();
    SaveManager& manager = g_SaveState.saveManager;
    // Taken out before the first write, which may wait: the walk holds no node of the map.
    std::vector<std::string> marked;
    for (const auto& [path, flag] : manager.pending) {
        if (flag == 1) marked.push_back(path);
    }
    manager.pending.clear();
    for (const std::string& path : marked) {
        const SaveFilePath file{path, SaveKeyOf(path)};
        WriteSaveFile(SaveWriteMode::FrameEndFlush, file, manager.Slot(file.key));
    }
    // Each write leaves its cleared flag; a file marked meanwhile stays for the next flush.
    std::erase_if(manager.pending, [](const auto& entry) { return entry.second != 1; });
}

void MarkSaveWritePending(const std::string& fullPath) {
    SaveManager& manager = g_SaveState.saveManager;
    if (auto marked = manager.pending.find(fullPath); marked != manager.pending.end() && marked->second == 1) return;
    const auto files = static_cast<size_t>(std::count_if(manager.pending.begin(), manager.pending.end(),
                                                         [](const auto& entry) { return entry.second == 1; }));
    if (files > 0 && files >= SaveQueueRoom()) FlushPendingSaveWrites();
    manager.pending[fullPath] = 1;
}

void SettleSaveWrites() {
    FlushPendingSaveWrites();
    WaitForSaveWrites();
}
