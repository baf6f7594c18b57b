#pragma once
// Inside the platform layer only: FreeType reads a font from a descriptor opened once and checked
// to be a regular file, never by the file's name, and only the parts it needs, a bounded amount
// for each piece of work.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/owned_fd.h"

// What a font file holds, told by its first bytes before FreeType sees any of it.
enum class FontForm {
    Read,    // TrueType or OpenType outlines, a collection of them, a Windows bitmap font
    Packed,  // a compressed form (gzip, compress, bzip2, WOFF) that FreeType would unpack itself
    Other,
};

// A collection ("ttcf") is read as if its header listed kMaxPrivateFontFaces faces at most:
// FreeType reads the whole list again for each face it opens, and a million entries pointing at
// one face made each open read megabytes.
struct FontFile {
    OwnedFd fd;
    // FreeType's drivers for the form, in the order tried (a collection may hold either kind of
    // outlines); none for a form not read.
    std::array<const char*, 2> drivers{};
    int64_t size = 0;
    uint32_t listedFaces = 0;  // what a collection's header lists; 0 for a single font
    FontForm form = FontForm::Other;
    FontFile(int opened, int64_t bytes) : fd(opened), size(bytes) {}
};

// What a game's face may hold: bitmap strikes past this (a real bitmap font has a few dozen at
// most) made fontconfig's query take seconds a face.
inline constexpr int kMaxFontStrikes = 64;

// Opens a font file: a game's beneath the game folder's handle, an installed one by its name.
// nullptr when it is refused, missing or no regular file. A game's file that is not of the
// forms read is returned too, for the caller to refuse by its form.
std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed);

// What FreeType may read through one stream for one piece of work (a face's opening and query,
// or one glyph): each read counts at least kLeastFontReadCharge bytes, so that a font of a
// million tiny reads meets the bound as one of a few large ones. Past it reads fail, and so does
// the work, which then ends within a fraction of a second however the font is built.
inline constexpr uint64_t kFontReadBound = uint64_t{64} << 20;
inline constexpr uint64_t kLeastFontReadCharge = 256;

// What one face reads through (each face its own, since FreeType keeps a position in it); it
// must outlive the face.
struct FontStream {
    FT_StreamRec record{};
    std::shared_ptr<const FontFile> file;
    uint64_t readsLeft = kFontReadBound;
    // The start's reading of a game's faces hands the window its events as it reads and stops
    // at the close; a face read for drawing leaves the close to the frame.
    bool answersWindow = false;
};

// What a FreeType library may hold at once, whatever a font asks of it: a table that says it is
// a gigabyte long, or a glyph whose bitmap would be, is refused before its memory is taken.
inline constexpr uint64_t kFontMemoryCeiling = uint64_t{64} << 20;

// A FreeType library with our allocator, which refuses past kFontMemoryCeiling, and only the
// drivers of the forms read (TrueType, OpenType CFF, Windows bitmap fonts) with the modules they
// draw through. `library` is nullptr when it could not be made.
struct BoundedFontLibrary {
    FT_MemoryRec_ memory{};
    FT_Library library = nullptr;
    uint64_t held = 0;
    int refusals = 0;  // allocations refused: what was being read is cut short
    BoundedFontLibrary();
    ~BoundedFontLibrary();
    BoundedFontLibrary(const BoundedFontLibrary&) = delete;
    BoundedFontLibrary& operator=(const BoundedFontLibrary&) = delete;
};

// FT_Open_Face on face `index` of `file`, read through `stream` by the driver its form names (no
// other driver and no fallback reader sees it): FreeType's error, 0 when opened. A face is kept
// only when it can be drawn: outlines, or at most kMaxFontStrikes strikes of grey or mono
// bitmaps (strikes of colour images, PNG in an "sbix" or "CBDT" table, are never unpacked).
FT_Error OpenStreamFace(FT_Library library, std::shared_ptr<const FontFile> file, FT_Long index, FontStream& stream,
                        FT_Face& face);
// A fresh bound for the stream's next piece of work.
inline void AllowFontReads(FontStream& stream) { stream.readsLeft = kFontReadBound; }
