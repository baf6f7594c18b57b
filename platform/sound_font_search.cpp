/*
 * Builds the candidate list by name and file type only; no font is opened here, so a listed one
 * may still be refused.
 */
#include "platform/sound_font_search.h"

#include <algorithm>
#include <filesystem>

std::vector<std::string> SoundFontsAmong(const NamesByEnding& gameFolder) {
    std::vector<std::string> fonts;
    for (const GameFolderEntry& entry : gameFolder.entries) {
        if (entry.regular && EndsWithIgnoringCase(entry.name, kSoundFontEnding))
            fonts.push_back(gameFolder.folder + entry.name);
    }
    // Sorted before the installed fonts join, which keeps those last; capitals sort first, "B.sf2"
    // before "a.sf2".
    std::sort(fonts.begin(), fonts.end());
    // Taking the error code makes a failed lookup skip that path instead of throwing.
    std::error_code error;
    for (const char* path : kInstalledSoundFonts) {
        if (std::filesystem::is_regular_file(path, error)) fonts.push_back(path);
    }
    return fonts;
}

std::vector<std::string> FindSoundFonts(const std::string& gameFolder) {
    return SoundFontsAmong(ListNamesByEnding(gameFolder, {kSoundFontEnding}));
}
