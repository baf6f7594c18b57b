#pragma once
// Inside the platform layer only: a font file opened once and checked to be a regular file, and
// FreeType reading its faces through that descriptor (decode/font_face_stream.h), never by the
// file's name.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/owned_fd.h"
#include "decode/font_face_stream.h"

// A font file, held open for as long as a face reads it.
struct FontFile {
    OwnedFd fd;
    int64_t size = 0;
    FontDrivers drivers{};
    uint32_t listedFaces = 0;  // what a collection's header lists; 0 for a single font
    FontForm form = FontForm::Other;
    FontFile(int opened, int64_t bytes) : fd(opened), size(bytes) {}
    // The file as FreeType reads it: a collection as if its header listed
    // kMaxPrivateFontFaces faces at most.
    FontSource Source() const;
};

// Opens a font file: a game's beneath the game folder's handle, an installed one by its name.
// nullptr when it is refused, missing or no regular file. A game's file that is not of the
// forms read is returned too, for the caller to refuse by its form; so is a single TrueType or
// OpenType font whose table directory does not hold (a resource fork that begins as a font).
std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed);

// What one face reads through; it must outlive the face, and keeps its file open.
struct FontStream {
    FaceStream reading;
    std::shared_ptr<const FontFile> file;
};

// OpenFaceFrom on face `index` of `file`, read through `stream`.
FT_Error OpenStreamFace(FT_Library library, std::shared_ptr<const FontFile> file, FT_Long index, FontStream& stream,
                        FT_Face& face);
// A fresh bound for the stream's next piece of work.
inline void AllowFontReads(FontStream& stream) { AllowFaceReads(stream.reading); }
