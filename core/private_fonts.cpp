/*
 * Hands the font files lying in the game folder and in the data folder to the platform layer, and
 * keeps their names in PrivateFontFiles until both are cleared together.
 */
#include "core/private_fonts.h"

#include "core/file_utils.h"
#include "core/process_settings.h"
#include "platform/private_fonts.h"

void RegisterPrivateFonts() {
    for (const char* extension : {".ttf", ".ttc", ".otf", ".fnt"}) {
        for (const std::string& name : ListFilesWithExtension(ExeFolder, extension)) {
            PrivateFontFiles.push_back(name);
            AddPrivateFontFile(ExeFolder + name);
        }
    }
    // The list takes the data folder's name in front, so its entries stay relative to the game
    // folder; the platform gets the full path.
    for (const char* extension : {".ttf", ".ttc"}) {
        for (const std::string& name : ListFilesWithExtension(DataPath, extension)) {
            PrivateFontFiles.push_back(DataFolderName + name);
            AddPrivateFontFile(DataPath + name);
        }
    }
}

void UnregisterPrivateFonts() {
    RemovePrivateFontFiles();
    PrivateFontFiles.clear();
}
