#pragma once
// MIDI music through the synthesiser. LoadMidiSynthDll returns 1 when no synthesiser is usable.
int LoadMidiSynthDll();
void CreateMidiPlayer();
int MidiOpenDevice(int device, int flags);
void MidiClearList();
// Stops the MIDI song (the library's stop entry; nothing when the library is not there).
void MidiStop(int value);
