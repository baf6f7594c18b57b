#pragma once
// The player's side of the start's reading of a game's font faces, which runs in a decoder
// process of its own (decode/font_requests.h): the file's descriptor goes over, the faces'
// descriptions come back through the arena. A wait on it hands the window its events; the close
// ends the decoder at once. A decoder that dies, or a file past its budget, costs that file, and
// the next file starts a new decoder.
#include "decode/font_faces.h"

struct FontFile;  // platform/font_stream.h

// The decoder's processor time one file's faces may take: the costliest file the bounds admit
// (128 faces of a large font, a few seconds in the sanitized build) many times over; the close is
// answered at once whatever the budget.
constexpr int kFontFacesBudgetMs = 60000;

// Reads the faces of `file` within `bounds` in the decoder: false, with nothing read, when it
// gave no answer (it died, passed its budget or its memory, or the window closed) or refused.
bool ReadFontFacesApart(const FontFile& file, const FontFaceBounds& bounds, FontFacesRead& read);

// Tests: a file beginning with kTestFaultPrefix plants the fault it names when test faults are
// on (kDecoderTestFaultsVariable), so that a whole game can meet each.
bool PlantsDecoderFault(const FontFile& file);
// Tests and benches: the faces are read in this process (true) or in the decoder (false, the
// player's way).
void ReadFontFacesHereForTests(bool here);
// Tests: the wall-clock budget of a file from now on (0: kFontFacesBudgetMs).
void SetFontFacesBudgetForTests(int milliseconds);
