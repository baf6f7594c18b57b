#pragma once
// Sound files named by the game are read through here, so that none is read past a sane size.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_layer.h"

// Twelve minutes of 96 kHz 16-bit stereo WAV, more than the mixer keeps of any sound.
constexpr int64_t kMaxSoundFileBytes = int64_t{280} << 20;
// A game's MIDI song is rarely past 100 KB; this holds millions of notes.
constexpr int64_t kMaxMidiFileBytes = int64_t{8} << 20;

// The bytes of a sound file; a file larger than `maxBytes` is refused before it is read and
// reported as a sound load error (TooLarge). A read the window's close cut short is TooLarge as
// well, with nothing to report: the game ends. The caller reports a missing file in its own words.
WholeFileRead ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes,
                            int64_t maxBytes = kMaxSoundFileBytes);
// A sound file that is there but does not play (damaged, of no known kind, too long or no memory
// left): reported as a sound load error that says why.
void ReportUnplayableSound(const std::string& path, const std::string& why);
