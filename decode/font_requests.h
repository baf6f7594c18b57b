#pragma once
// The decoder's answers to the requests about the faces a game's font files hold (kinds FirstFont to LastFont).
//
// ReadFontFaces rides with the font file's descriptor, its FontFaceBounds in `body`; the decoder
// writes the faces it read (PackFontFaces, decode/font_faces.h) at the arena's start and answers
// FontFaces with their size in `body` (FontFacesAnswer), or Refused for a file it could not read.
#include <cstdint>

#include "decode/decoder_protocol.h"

constexpr DecoderRequestKind kReadFontFaces = DecoderRequestKind::FirstFont;

struct FontFacesAnswer {
    uint64_t bytes = 0;  // of the packed faces at the arena's start
};

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerFontRequest(const DecoderRequest& request, int fd);
