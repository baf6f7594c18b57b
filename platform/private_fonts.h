#pragma once
#include <string>

// Makes a font file usable by this process only (by face name, like the installed fonts).
bool AddPrivateFontFile(const std::string& path);
// Forgets every font added by AddPrivateFontFile.
void RemovePrivateFontFiles();
