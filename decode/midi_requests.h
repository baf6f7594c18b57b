#pragma once
// The decoder's answers to the MIDI synthesiser's requests (kinds FirstMidi to LastMidi).
#include "decode/decoder_protocol.h"

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerMidiRequest(const DecoderRequest& request, int fd);
