#pragma once
// What faces a game's font file holds, as the start asks: FreeType opens each face through the
// file's descriptor (decode/font_face_stream.h) and fontconfig's query describes it, in the
// decoder process. The player builds its set of the game's faces from the descriptions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the reading of one file may still take of the game's bounds: faces whose reading or
// memory meets a bound are cut short and not offered.
struct FontFaceBounds {
    int32_t facesLeft = 0;    // faces that may still be looked at
    int64_t glyphsLeft = 0;   // glyphs the faces opened may hold in all
    uint32_t shownFaces = 0;  // a collection's count as FreeType is to see it (FontSource)
};

struct FontFaceRead {
    uint32_t index = 0;
    // The face's fontconfig pattern as FcNameUnparse writes it (its file left for the player).
    std::string pattern;
};

struct FontFacesRead {
    int32_t tried = 0;     // faces looked at, each against the bound on faces
    int64_t glyphs = 0;    // what the faces opened hold
    int64_t reached = 0;   // the index the reading stopped at
    int64_t count = 0;     // the faces FreeType found listed
    bool bounded = false;  // the bound on faces or on glyphs was met
    std::vector<FontFaceRead> faces;
};

// The descriptions of one file's faces take at most this many bytes: a face's character set
// written out may run to megabytes, and a face past the room is not offered.
inline constexpr size_t kMostFontFacesBytes = size_t{16} << 20;

// Reads the faces of the font file open at `fd` within `bounds`.
FontFacesRead ReadFontFaces(int fd, const FontFaceBounds& bounds);

// The reading as bytes, for the arena, and back: false for bytes that do not describe one.
std::string PackFontFaces(const FontFacesRead& read);
bool UnpackFontFaces(const void* bytes, size_t size, FontFacesRead& read);
