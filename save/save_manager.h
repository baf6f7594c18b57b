#pragma once
// The save manager: the cache of save files as slots, with the flags that say what each file
// holds and which ones are to be written at the frame's end.
#include <cstdint>
#include <map>
#include <string>

#include "save/save_slot.h"

// The prefix the save commands put before a slot number.
inline constexpr const char* kNumberedSavePrefix = "Save/SaveData";

// How one save file is named. The name keeps the letter case it was built with; the key, with
// A-Z lowered, is what the cache goes by, so that names differing only in case are one file.
struct SaveFilePath {
    std::string fullPath;  // the game folder and the file name ("\" made "/")
    std::string key;
};
// A slot other than 0 names "%s%.2i.sav" from the prefix and the number; slot 0 takes the
// prefix as the whole file name. A name holding ":\" is not put below the game folder.
SaveFilePath MakeSaveFilePath(int32_t slot, const std::string& prefixOrName);
// The key of a full path: ASCII capitals lowered, every other byte kept.
std::string SaveKeyOf(const std::string& fullPath);

struct SaveManager {
    std::map<std::string, SaveSlot> slots;   // by key
    std::map<std::string, uint8_t> loaded;   // by key: the slot holds the file's contents
    std::map<std::string, uint8_t> missing;  // by key: the file could not be read
    std::string lastFileName;                // full path of the file a load last opened
    std::map<std::string, int32_t> pending;  // by full path: write the slot at the frame's end

    // The cached slot of a key; a newly built one when there is none.
    SaveSlot& Slot(const std::string& key);
    bool IsLoaded(const std::string& key) const;
    bool IsMissing(const std::string& key) const;
    // Drops every slot and the loaded and missing flags; pending writes stay.
    void Clear();
    bool operator==(const SaveManager&) const = default;
};
