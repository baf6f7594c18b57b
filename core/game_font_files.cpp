#include "core/game_font_files.h"

#include "platform/private_fonts.h"
#include "core/file_utils.h"
#include "core/process_settings.h"

void RegisterPrivateFonts() {
    for (const char* extension : {".ttf", ".ttc", ".otf", ".fnt"}) {
        for (const std::string& name : ListFilesWithExtension(g_ExeFolder, extension)) {
            g_PrivateFontFiles.push_back(name);
            AddPrivateFontFile(g_ExeFolder + name);
        }
    }
    for (const char* extension : {".ttf", ".ttc"}) {
        for (const std::string& name : ListFilesWithExtension(g_DataPath, extension)) {
            g_PrivateFontFiles.push_back(g_DataFolderName + name);
            AddPrivateFontFile(g_DataPath + name);
        }
    }
}

void UnregisterPrivateFonts() {
    RemovePrivateFontFiles();
    g_PrivateFontFiles.clear();
}
