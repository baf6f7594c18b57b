#include "save/pending_save_writes.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "platform/file_layer.h"
#include "core/process_settings.h"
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

// A game path as the file layer finds it: its names below the game folder, lower-cased (letter
// case does not tell files apart), "." names and empty ones left out. `known` is false for a
// path that may lead anywhere (a ".." name, a whole path outside the game folder's text).
struct LookedPath {
    std::vector<std::string> names;
    bool known = true;
};

LookedPath LookedPathOf(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.starts_with(g_ExeFolder)) {
        path.erase(0, g_ExeFolder.size());
    } else if (path.starts_with('/')) {
        return {{}, false};
    }
    path = SaveKeyOf(path);
    LookedPath looked;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") return {{}, false};
        looked.names.push_back(std::move(name));
    }
    return looked;
}

// Whether `a`'s first `count` names are `b`'s first `count` names.
bool SameStart(const std::vector<std::string>& a, const std::vector<std::string>& b, size_t count) {
    return a.size() >= count && b.size() >= count &&
           std::equal(a.begin(), a.begin() + static_cast<long>(count), b.begin());
}

// Whether a look at `looked` reaches the save file `save` (see SettleSaveWritesReaching).
bool Reaches(const LookedPath& looked, FileLook look, const LookedPath& save) {
    if (!looked.known || !save.known || save.names.empty()) return true;
    const size_t saveFolder = save.names.size() - 1;
    if (look == FileLook::Listing)
        return looked.names.size() <= saveFolder && SameStart(looked.names, save.names, looked.names.size());
    // The file, a folder on its way, or a name beside it.
    if (looked.names.size() <= save.names.size() && SameStart(looked.names, save.names, looked.names.size()))
        return true;
    return looked.names.size() == save.names.size() && SameStart(looked.names, save.names, saveFolder);
}

// The game path of `names`' first `count` names, whole: the game folder for none.
std::string GamePathOf(const std::vector<std::string>& names, size_t count) {
    std::string path = g_ExeFolder;
    for (size_t i = 0; i < count; ++i) path += (i > 0 ? "/" : "") + names[i];
    return path;
}

// Whether the look reaches a save's folder, or a folder on its way, where the spellings differ:
// through a link inside the game folder ("SaveLink/" to "Save/", "Here/" to "."), a folder is
// told by the file on disk it is. Only folders that stand count; those the spellings compare.
bool ReachesThroughLinks(const LookedPath& looked, FileLook look, const std::vector<LookedPath>& saves) {
    std::set<std::string> ownFolders, foldersOnTheWay;
    for (const LookedPath& save : saves) {
        if (save.names.empty()) continue;
        ownFolders.insert(GamePathOf(save.names, save.names.size() - 1));
        for (size_t count = 0; count < save.names.size(); ++count)
            foldersOnTheWay.insert(GamePathOf(save.names, count));
    }
    const std::string entry = GamePathOf(looked.names, looked.names.size());
    for (const std::string& folder : foldersOnTheWay)
        if (IsSameGameEntry(entry, folder)) return true;
    if (look == FileLook::Listing || looked.names.empty()) return false;
    // The file itself or another name in its folder.
    const std::string parent = GamePathOf(looked.names, looked.names.size() - 1);
    for (const std::string& folder : ownFolders)
        if (IsSameGameEntry(parent, folder)) return true;
    return false;
}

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

void SettleSaveWritesReaching(const std::string& path, FileLook look) {
    const std::vector<std::string> queued = QueuedSaveWritePaths();
    if (queued.empty()) return;
    const LookedPath looked = LookedPathOf(path);
    std::vector<LookedPath> saves;
    for (const std::string& save : queued) {
        saves.push_back(LookedPathOf(save));
        if (Reaches(looked, look, saves.back())) return WaitForSaveWrites();
    }
    if (ReachesThroughLinks(looked, look, saves)) WaitForSaveWrites();
}
