#pragma once
// MIDI music through the synthesiser: our MIDI reader and sequencer driving FluidSynth with a
// General MIDI sound font. Every call does nothing while no synthesiser is running.
#include <cstddef>
#include <string>
#include <vector>

// Readies the synthesiser with the sound fonts to try, in order (SoundFontsAmong), loaded when the
// first song plays: 0 when there are some (or it already runs), 1 when there is no sound font.
int LoadMidiSynthDll(std::vector<std::string> fonts);
void CreateMidiPlayer();
// The device number chooses nothing here: there is one synthesiser. 0, or 15 when it is missing.
int MidiOpenDevice(int device, int flags);
void MidiClearList();

// Keeps a copy of the song under `musicId`; false for a file that is no readable MIDI file.
bool MidiAddListFromMemory(const void* image, size_t size, int musicId);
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
