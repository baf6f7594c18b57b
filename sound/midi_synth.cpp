#include "sound/midi_synth.h"

#include "core/process_settings.h"
#include "platform/log.h"
#include "platform/sound.h"

int LoadMidiSynthDll() {
    if (IsMidiSynthReady()) return 0;
    // A game's own font that does not load gives way to the next, down to the system's.
    for (const std::string& font : FindSoundFonts(ExeFolder)) {
        if (StartMidiSynth(font)) return 0;
        WriteLog("The sound font " + font + " cannot be loaded; MIDI tries the next one.");
    }
    return 1;
}

void CreateMidiPlayer() {}

int MidiOpenDevice(int, int) { return IsMidiSynthReady() ? 0 : 15; }

void MidiClearList() { ClearMidiSongs(); }

void MidiAddListFromMemory(const void* image, size_t size, int musicId) { AddMidiSong(musicId, image, size); }
void MidiDeleteListItem(int musicId) { DeleteMidiSong(musicId); }
void MidiSetMasterVolume(int level) { SetMidiLevel(level); }
void MidiSetMasterTempo(float factor) { SetMidiTempo(factor); }
void MidiPlay(int, int musicId, int startMs, int, int keyShift) { PlayMidiSong(musicId, startMs, keyShift); }
void MidiPause() { PauseMidiSong(); }
void MidiRestart() { ResumeMidiSong(); }
void MidiStop(int) { StopMidiSong(); }
int MidiGetPosition() { return GetMidiPositionMs(); }
int MidiGetSongLength(int musicId) { return GetMidiSongLengthMs(musicId); }
