#pragma once
// The General MIDI sound fonts of the tests. MIDI is heard through one pinned font, as the text
// is drawn with one pinned face, so that levels and pitches do not change with the machine.
#include <string>
#include <vector>

// Debian's TimGM6mb (package timgm6mb-soundfont); "" when it is not installed.
std::string PinnedSoundFont();
// Every General MIDI font the system has, each once (Debian's default-GM.sf2 names another).
std::vector<std::string> InstalledSoundFonts();
