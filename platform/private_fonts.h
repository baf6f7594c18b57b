#pragma once
#include <string>

// Makes a font file of the game usable by this process only (by face name, like the installed
// fonts). False, with nothing added, for a file the folder check refuses.
bool AddPrivateFontFile(const std::string& path);
// Forgets every font added by AddPrivateFontFile.
void RemovePrivateFontFiles();
