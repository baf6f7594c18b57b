#pragma once
// FreeType reading a font's faces through a descriptor, never by the file's name, and only the
// parts it needs, a bounded amount for each piece of work. Used where faces are read: the
// decoder's reading of a game's faces at the start, and the player's drawing.
#include <array>
#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

// What a font file holds, told by its first bytes before FreeType sees any of it.
enum class FontForm {
    Read,    // TrueType or OpenType outlines, a collection of them, a Windows bitmap font
    Packed,  // a compressed form (gzip, compress, bzip2, WOFF) that FreeType would unpack itself
    Other,
};

// FreeType's drivers for a form, in the order tried (a collection may hold either kind of
// outlines); none for a form not read.
using FontDrivers = std::array<const char*, 2>;

// Where a collection's header holds its face count, and the bytes that tell a file's form.
inline constexpr unsigned long kFontCountOffset = 8;
inline constexpr unsigned long kFontHeadBytes = kFontCountOffset + 4;

// `count` bytes of the file at `fd` from `offset`, fewer where it ends or cannot be read.
unsigned long ReadFontBytesAt(int fd, unsigned long offset, unsigned char* buffer, unsigned long count);
// The form of a file beginning with `head` (`length` bytes of it), and its drivers.
FontForm TellFontForm(const unsigned char* head, unsigned long length, FontDrivers& drivers);
// Whether `head` begins a single TrueType or OpenType font.
bool IsSingleSfnt(const unsigned char* head, unsigned long length);
// The face count a collection's header lists, 0 for any other file.
uint32_t ListedFontFaces(const unsigned char* head, unsigned long length);

// A font file as FreeType reads it: its descriptor (held open by its owner), its size and its
// form's drivers. A collection is shown to FreeType as if its header listed `shownFaces` at most
// (0: as listed): FreeType reads the whole list again for each face it opens, and a million
// entries pointing at one face made each open read megabytes.
struct FontSource {
    int fd = -1;
    int64_t size = 0;
    FontDrivers drivers{};
    uint32_t shownFaces = 0;
};

// What a face may hold: bitmap strikes past this (a real bitmap font has a few dozen at most)
// made fontconfig's query take seconds a face.
inline constexpr int kMaxFontStrikes = 64;

// What FreeType may read through one stream for one piece of work (a face's opening and query,
// or one glyph): each read counts at least kLeastFontReadCharge bytes, so that a font of a
// million tiny reads meets the bound as one of a few large ones. Past it reads fail, and so does
// the work, which then ends within a fraction of a second however the font is built.
inline constexpr uint64_t kFontReadBound = uint64_t{64} << 20;
inline constexpr uint64_t kLeastFontReadCharge = 256;

// What one face reads through (each face its own, since FreeType keeps a position in it); it
// must outlive the face.
struct FaceStream {
    FT_StreamRec record{};
    FontSource source;
    uint64_t readsLeft = kFontReadBound;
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

// FT_Open_Face on face `index` of `source`, read through `stream` by the driver its form names
// (no other driver and no fallback reader sees it): FreeType's error, 0 when opened. A face is
// kept only when it can be drawn: outlines, or at most kMaxFontStrikes strikes of grey or mono
// bitmaps (strikes of colour images, PNG in an "sbix" or "CBDT" table, are never unpacked).
FT_Error OpenFaceFrom(FT_Library library, const FontSource& source, FT_Long index, FaceStream& stream, FT_Face& face);
// A fresh bound for the stream's next piece of work.
inline void AllowFaceReads(FaceStream& stream) { stream.readsLeft = kFontReadBound; }
