#pragma once
// Where the sound fonts for MIDI are looked for: the game folder's own ".sf2" files, then the
// General MIDI fonts of the system's packages.
#include <string>
#include <vector>

#include "platform/names_by_ending.h"

// The General MIDI fonts of Debian's packages, in the order they are tried.
inline constexpr const char* kInstalledSoundFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                                       "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                                       "/usr/share/sounds/sf2/TimGM6mb.sf2"};
// What a listing of the game folder keeps for the sound fonts.
inline constexpr const char* kSoundFontEnding = ".sf2";

// The paths of the sound fonts to try, in order: the regular ".sf2" files (any case) among
// `gameFolder`'s listed names, sorted by name, then the installed ones.
std::vector<std::string> SoundFontsAmong(const NamesByEnding& gameFolder);
// The same for `gameFolder` read now (none of its own when empty).
std::vector<std::string> FindSoundFonts(const std::string& gameFolder);
