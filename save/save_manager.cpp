/*
 * Turns a slot number or a file name into a full path and a case-folded key, and looks up cached
 * slots and their flags by that key.
 */
#include "save/save_manager.h"

#include "core/process_settings.h"
#include "core/string_utils.h"

std::string SaveKeyOf(const std::string& fullPath) {
    std::string key = fullPath;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

SaveFilePath MakeSaveFilePath(int32_t slot, const std::string& prefixOrName) {
    // The number gets at least two digits: "Save/SaveData" with 3 gives "Save/SaveData03.sav",
    // with 120 "Save/SaveData120.sav".
    std::string name = slot != 0 ? FormatString("%s%.2i.sav", prefixOrName.c_str(), slot) : prefixOrName;
    // Tested before the loop below, which would turn the ":\" looked for into ":/".
    const bool complete = name.find(":\\") != std::string::npos;
    // One file, however the game writes its separators.
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    SaveFilePath path;
    path.fullPath = complete ? name : g_ExeFolder + name;
    path.key = SaveKeyOf(path.fullPath);
    return path;
}

SaveSlot& SaveManager::Slot(const std::string& key) { return slots.try_emplace(key).first->second; }

bool SaveManager::IsLoaded(const std::string& key) const {
    // find leaves the map unchanged, where operator[] would add an entry for each key asked about.
    auto it = loaded.find(key);
    return it != loaded.end() && it->second == 1;
}

bool SaveManager::IsMissing(const std::string& key) const {
    auto it = missing.find(key);
    return it != missing.end() && it->second == 1;
}

void SaveManager::Clear() {
    slots.clear();
    loaded.clear();
    missing.clear();
}
