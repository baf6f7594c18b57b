#pragma once
// The decoder's answers to the requests about the faces a game's font files hold (kinds FirstFont to LastFont).
#include "decode/decoder_protocol.h"

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerFontRequest(const DecoderRequest& request, int fd);
