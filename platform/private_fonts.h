#pragma once
#include <cstdint>
#include <string>

// A game's fonts are bounded, since reading a face takes a good part of a tenth of a second and
// each file added holds a descriptor for as long as the game runs: at most this many font files
// are looked at, and at most this many faces read from all of them (a collection may list one
// face a million times).
inline constexpr int kMaxPrivateFontFiles = 64;
inline constexpr int kMaxPrivateFontFaces = 128;
// What the start reads of them is bounded as well: fontconfig's query of a face reads every
// glyph, so faces past this many glyphs in all (four of the largest fonts there are) are not
// read: a collection of 128 faces of 65,535 glyphs each took seconds.
inline constexpr int64_t kMaxPrivateFontGlyphs = 4 * 65536;

// Makes a font file of the game usable by this process only (by face name, like the installed
// fonts). It is opened beneath the game folder's handle once, here, and read through that
// descriptor only, a part at a time, as faces need it; what faces it holds is read in the
// decoder process (platform/font_face_client.h). False, with nothing added, for a file that
// is refused (it leads out, or is no regular file, or kMaxPrivateFontFiles were looked at before,
// or its first bytes show none of the forms read: TrueType or OpenType outlines, a collection of
// them, a Windows bitmap font), holds no font, or that the decoder did not read (it died, or
// passed its budget). Faces past kMaxPrivateFontFaces or kMaxPrivateFontGlyphs are not read,
// nor any once the window was asked to close, and one cut short by the bounds on what a face
// reads (decode/font_face_stream.h) is not offered.
bool AddPrivateFontFile(const std::string& path);
// What the bounds left out since the last RemovePrivateFontFiles, for one report.
struct RefusedPrivateFonts {
    int files = 0;      // font files past kMaxPrivateFontFiles, never opened
    int64_t faces = 0;  // faces past kMaxPrivateFontFaces, never read
    int packed = 0;     // font files in a compressed form, never handed to FreeType
};
RefusedPrivateFonts PrivateFontsRefused();
// Forgets every font added by AddPrivateFontFile.
void RemovePrivateFontFiles();
