#pragma once
// Inside the platform layer only: FreeType reads a font from a descriptor opened once and checked
// to be a regular file, never by the file's name, and only the parts it needs.
#include <cstdint>
#include <memory>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/owned_fd.h"

// A collection ("ttcf") is read as if its header listed kMaxPrivateFontFaces faces at most:
// FreeType reads the whole list again for each face it opens, and a million entries pointing at
// one face made each open read megabytes.
struct FontFile {
    OwnedFd fd;
    int64_t size = 0;
    uint32_t listedFaces = 0;  // what a collection's header lists; 0 for a single font
    FontFile(int opened, int64_t bytes) : fd(opened), size(bytes) {}
};

// Opens a font file: a game's beneath the game folder's handle, an installed one by its name.
// nullptr when it is refused, missing or no regular file.
std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed);

// What one face reads through (each face its own, since FreeType keeps a position in it); it
// must outlive the face.
struct FontStream {
    FT_StreamRec record{};
    std::shared_ptr<const FontFile> file;
};

// FT_Open_Face on face `index` of `file`, read through `stream`: FreeType's error, 0 when opened.
FT_Error OpenStreamFace(FT_Library library, std::shared_ptr<const FontFile> file, FT_Long index, FontStream& stream,
                        FT_Face& face);
