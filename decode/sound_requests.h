#pragma once
// The decoder's answers to the sound stream requests (kinds FirstSound to LastSound).
#include "decode/decoder_protocol.h"

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerSoundRequest(const DecoderRequest& request, int fd);
