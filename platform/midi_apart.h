#pragma once
// The MIDI synthesiser as the player reaches it: FluidSynth and its sound font live in a decoder
// process of their own (decode/midi_requests.h), apart from the pictures' and the sounds', so a
// font whose load never ends costs that font and never holds the player. The sequencer stays in
// the player and sends the synthesiser's calls with each block it asks to be rendered.
//
// A load or render past its budget, a decoder that dies or passes its memory bound, ends the
// decoder: the synthesiser is gone with it, and the caller refuses its font.
#include <string>
#include <vector>

#include "platform/decoder_connection.h"
#include "decode/midi_requests.h"

// The decoder's processor time FluidSynth may take to load a font: the costliest the record
// bounds admit loads in about a second of it in the sanitized build.
constexpr int kSoundFontLoadBudgetMs = 20000;
// How long a block may take to render: a few milliseconds even with every voice sounding.
constexpr int kMidiRenderBudgetMs = 2000;

struct MidiSynthSetup {
    int sampleRate = 0;
    int voices = 0;
    float gain = 0;
};

enum class MidiApartAnswer { Done, Refused, Closed, Busy, Lost };

// Starts a synthesiser with the sound font open at `fd`, on the game thread (the window answered
// while it loads); `shownName` stands for the font in FluidSynth's messages, which go to the log.
// Refused, Closed or Lost tell in `why` why the font is not used.
MidiApartAnswer LoadSoundFontApart(int fd, const std::string& shownName, const MidiSynthSetup& setup, std::string& why);
// Applies `events` (sorted by frame, each on a step's start) and renders `frames`, a whole number
// of steps at most kMostMidiRenderFrames, into `out` as interleaved left and right. The sound
// thread's wait (WindowDuringWait::Untouched) is Busy, rendering nothing, while the game thread
// loads a font. Lost: the synthesiser is gone.
MidiApartAnswer RenderMidiApart(const std::vector<MidiSynthEvent>& events, int frames, float* out,
                                WindowDuringWait window);
// Ends the synthesiser's decoder whatever it is doing.
void EndMidiApart();

// Tests and benches: the decoder's process id, -1 while none runs.
int MidiDecoderProcessForTests();
