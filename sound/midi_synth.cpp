#include "sound/midi_synth.h"

#include "platform/sound.h"

int LoadMidiSynthDll(std::vector<std::string> fonts) {
    if (IsMidiSynthReady()) return 0;
    // Nothing is read yet: the first song loads the first font that loads (a game's own font
    // that does not gives way to the next, down to the system's), never before the first frame.
    if (fonts.empty()) return 1;
    SetMidiSoundFonts(std::move(fonts));
    return 0;
}

void CreateMidiPlayer() {}

int MidiOpenDevice(int, int) { return IsMidiSynthReady() ? 0 : 15; }

void MidiClearList() { ClearMidiSongs(); }

bool MidiAddListFromMemory(const void* image, size_t size, int musicId) { return AddMidiSong(musicId, image, size); }
void MidiDeleteListItem(int musicId) { DeleteMidiSong(musicId); }
void MidiSetMasterVolume(int level) { SetMidiLevel(level); }
void MidiSetMasterTempo(float factor) { SetMidiTempo(factor); }
void MidiPlay(int, int musicId, int startMs, int, int keyShift) { PlayMidiSong(musicId, startMs, keyShift); }
void MidiPause() { PauseMidiSong(); }
void MidiRestart() { ResumeMidiSong(); }
void MidiStop(int) { StopMidiSong(); }
int MidiGetPosition() { return GetMidiPositionMs(); }
int MidiGetSongLength(int musicId) { return GetMidiSongLengthMs(musicId); }
