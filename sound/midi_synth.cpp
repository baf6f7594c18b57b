#include "sound/midi_synth.h"

// FluidSynth is linked in, so the synthesiser is always there; playing comes with the sound manager.
int LoadMidiSynthDll() { return 0; }
void CreateMidiPlayer() {}
int MidiOpenDevice(int, int) { return 0; }
void MidiClearList() {}
void MidiStop(int) {}
