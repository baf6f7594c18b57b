#pragma once
// The faces of the game's own font files, for the font look-up of this folder: matched beside
// the installed fonts, and drawn through the descriptors opened when they were added.
#include <memory>
#include <string>

#include <fontconfig/fontconfig.h>

#include "platform/font_stream.h"

// The patterns of the faces added (their file is the path they were added by); nullptr when none.
FcFontSet* PrivateFontSet();
// The font added by `file`, kept open as long as a face reads it; nullptr for a file that was
// not added (an installed font).
std::shared_ptr<const FontFile> PrivateFontFile(const std::string& file);
