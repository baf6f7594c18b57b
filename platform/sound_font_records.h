#pragma once
// Our own read of a sound font's RIFF structure before FluidSynth sees it: the counts of its
// preset, instrument, zone, modulator, generator and sample records. FluidSynth's load takes time
// that grows faster than the records do (40,000 presets held the game 20 s), so the counts are
// bounded far above those of real General MIDI fonts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// `count` bytes at `offset` into `out`; false when they are not there.
using ReadSoundFontBytes = std::function<bool(int64_t offset, void* out, size_t count)>;

// Whether the font of `size` bytes read through `read` is a RIFF sound font whose record counts
// are within the bounds; `why` tells a refusal. A font with no preset data passes: FluidSynth
// refuses it itself.
bool SoundFontRecordsAreSound(const ReadSoundFontBytes& read, int64_t size, std::string& why);
// The same for the font open at `fd`.
bool SoundFontFileIsSound(int fd, int64_t size, std::string& why);
