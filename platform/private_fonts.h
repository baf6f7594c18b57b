#pragma once
#include <string>

// Makes a font file of the game usable by this process only (by face name, like the installed
// fonts). It is opened beneath the game folder's handle once, here, and read through that
// descriptor only, a part at a time, as faces need it. False, with nothing added, for a file that
// is refused (it leads out, or is no regular file) or holds no font.
bool AddPrivateFontFile(const std::string& path);
// Forgets every font added by AddPrivateFontFile.
void RemovePrivateFontFiles();
