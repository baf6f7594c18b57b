/*
 * Finds the sound fonts MIDI is tested with: one fixed path checked on disk, and the system's list
 * cut down to one entry per real file.
 */
#include "tests/sound/sound_fonts.h"

#include <algorithm>
#include <filesystem>

#include "platform/sound.h"
#include "platform/sound_font_search.h"
#include "tests/support/temp_folder.h"

std::string PinnedSoundFont() {
    const char* path = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) ? path : "";
}

std::vector<std::string> InstalledSoundFonts() {
    TempFolder empty;  // a game folder without fonts of its own
    std::vector<std::string> fonts;
    for (const std::string& font : FindSoundFonts(empty.path().string())) {
        std::error_code error;
        const std::string real = std::filesystem::canonical(font, error).string();
        // A font whose path does not resolve is dropped, and links to one file meet in its
        // canonical path.
        if (!error && std::find(fonts.begin(), fonts.end(), real) == fonts.end()) fonts.push_back(real);
    }
    return fonts;
}
