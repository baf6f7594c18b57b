#pragma once
// The faces of the game's own font files, for the font look-up of this folder: matched beside
// the installed fonts, and drawn from the bytes read when they were added.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

// The patterns of the faces added (their file is the path they were added by); nullptr when none.
FcFontSet* PrivateFontSet();
// The bytes of the font added by `file`, kept alive as long as a face drawn from them; nullptr
// for a file that was not added (an installed font).
std::shared_ptr<const std::vector<uint8_t>> PrivateFontBytes(const std::string& file);
