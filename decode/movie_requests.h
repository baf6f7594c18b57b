#pragma once
// The decoder's answers to the requests about movies (kinds FirstMovie to LastMovie).
#include "decode/decoder_protocol.h"

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerMovieRequest(const DecoderRequest& request, int fd);
