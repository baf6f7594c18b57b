#pragma once
// The icon table: the numbers of the text codes \i[n] and \iS[n] mapped to loaded images, built
// from the game's icon list "BasicData/EncodedIconList.xxxxx" or, without one, from the icon
// images found in that folder.
#include <string>
#include <vector>

inline constexpr int kIconCount = 10000;

struct IconTable {
    std::vector<int> iconHandles;  // image handle per icon number, 0 = none; grows as needed
    std::vector<int> iconWidths = std::vector<int>(kIconCount, 0);
    std::vector<int> iconHeights = std::vector<int>(kIconCount, 0);
};

extern IconTable g_IconTable;

// One icon to load: a file name relative to the data folder and its icon number.
struct IconListEntry {
    std::string fileName;
    int number = 0;
};

// The entries of an icon list text, in order: one file name per line ("\r" removed, "\n"
// separates), characters 5 to 8 of the line its number (sign allowed, 0 without digits).
// Negative numbers and lines with no characters after the fourth are left out.
std::vector<IconListEntry> ParseIconList(const std::string& text);
// The icon images among the names of the "BasicData" folder, in the order they are loaded:
// "icon" + up to three characters + ".png", then "icon" + up to four characters + ".png".
std::vector<IconListEntry> IconFilesAmong(const std::vector<std::string>& names);
// Empties the font cache, deletes the loaded icons and builds the table again.
void LoadIconList();
