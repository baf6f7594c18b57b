#pragma once
// Font files shipped beside the game ("*.ttf", "*.ttc", "*.otf", "*.fnt" in the game folder,
// "*.ttf" and "*.ttc" in the data folder) are registered for this process only.
#include "platform/names_by_ending.h"

// What the listings of the start keep for the fonts, in the order they are registered.
inline const std::vector<std::string> kGameFolderFontEndings = {".ttf", ".ttc", ".otf", ".fnt"};
inline const std::vector<std::string> kDataFolderFontEndings = {".ttf", ".ttc"};

// Registers the fonts among the start's listings of the game folder and the data folder.
void RegisterPrivateFonts(const NamesByEnding& gameFolder, const NamesByEnding& dataFolder);
void UnregisterPrivateFonts();
