#pragma once
// MIDI music through the synthesiser: our MIDI reader and sequencer driving FluidSynth with a
// General MIDI sound font. Every call does nothing while no synthesiser is running.
#include <cstddef>

// Starts the synthesiser with the first sound font that loads (the ".sf2" files in the game
// folder, then Debian's General MIDI fonts): 0 when it runs (or already ran), 1 when there is no
// usable sound font.
int LoadMidiSynthDll();
void CreateMidiPlayer();
// The device number chooses nothing here: there is one synthesiser. 0, or 15 when it is missing.
int MidiOpenDevice(int device, int flags);
void MidiClearList();

// Keeps a copy of the song under `musicId`; a file that is no MIDI file is refused (silent).
void MidiAddListFromMemory(const void* image, size_t size, int musicId);
void MidiDeleteListItem(int musicId);
// -127 silent; 0 full level; above 0 louder.
void MidiSetMasterVolume(int level);
void MidiSetMasterTempo(float factor);
// Plays song `musicId` from `startMs`; `keyShift` (-24..24) transposes by semitones.
void MidiPlay(int option, int musicId, int startMs, int unused, int keyShift);
void MidiPause();
void MidiRestart();
void MidiStop(int value);
// Position of the song playing and length of song `musicId`, in milliseconds.
int MidiGetPosition();
int MidiGetSongLength(int musicId);
