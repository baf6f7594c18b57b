#include "decode/font_faces.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decode/font_face_stream.h"

// fcfreetype.h needs both fontconfig's and FreeType's headers first.
#include <fontconfig/fcfreetype.h>

namespace {

// The file's form as its first bytes tell it, with its size: false for a form not read.
bool SourceOf(int fd, uint32_t shownFaces, FontSource& source) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    unsigned char head[kFontHeadBytes];
    ssize_t got;
    do {
        got = pread(fd, head, sizeof head, 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return false;
    source.fd = fd;
    source.size = info.st_size;
    source.shownFaces = shownFaces;
    return TellFontForm(head, static_cast<unsigned long>(got), source.drivers) == FontForm::Read;
}

// The pattern of the face opened, in fontconfig's text form; empty when it cannot be made.
std::string DescribeFace(FT_Face face, FT_Long index) {
    FcPattern* pattern =
        FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(""), static_cast<unsigned>(index), nullptr);
    if (!pattern) return {};
    FcChar8* text = FcNameUnparse(pattern);
    FcPatternDestroy(pattern);
    if (!text) return {};
    std::string described(reinterpret_cast<const char*>(text));
    FcStrFree(text);
    return described;
}

// What a packed reading begins with, and each face.
struct PackedHead {
    int32_t tried;
    uint32_t faces;
    int64_t glyphs, reached, count;
    uint8_t bounded;
};
struct PackedFace {
    uint32_t index, length;
};

template <typename Record>
bool Take(const char*& at, const char* end, Record& record) {
    if (static_cast<size_t>(end - at) < sizeof record) return false;
    std::memcpy(&record, at, sizeof record);
    at += sizeof record;
    return true;
}

}  // namespace

FontFacesRead ReadFontFaces(int fd, const FontFaceBounds& bounds) {
    FontFacesRead read;
    FontSource source;
    BoundedFontLibrary library;
    if (!SourceOf(fd, bounds.shownFaces, source) || !library.library) return read;
    size_t room = kMostFontFacesBytes - sizeof(PackedHead);
    FT_Long count = 1;
    FT_Long index = 0;
    for (; index < count; ++index) {
        if (read.tried >= bounds.facesLeft) {
            read.bounded = true;
            break;
        }
        ++read.tried;
        FaceStream stream;
        FT_Face face = nullptr;
        const int refusals = library.refusals;
        if (OpenFaceFrom(library.library, source, index, stream, face) != 0) break;
        count = face->num_faces;
        if (read.glyphs + face->num_glyphs > bounds.glyphsLeft) {
            FT_Done_Face(face);
            read.bounded = true;
            break;
        }
        read.glyphs += face->num_glyphs;
        std::string pattern = DescribeFace(face, index);
        FT_Done_Face(face);
        // A face whose reads or memory met the bound was read in part: it is not offered.
        if (pattern.empty() || stream.readsLeft == 0 || library.refusals != refusals) continue;
        if (pattern.size() + sizeof(PackedFace) > room) continue;
        room -= pattern.size() + sizeof(PackedFace);
        read.faces.push_back({static_cast<uint32_t>(index), std::move(pattern)});
    }
    read.reached = index;
    read.count = count;
    return read;
}

std::string PackFontFaces(const FontFacesRead& read) {
    const PackedHead head{read.tried,  static_cast<uint32_t>(read.faces.size()), read.glyphs, read.reached, read.count,
                          read.bounded};
    std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
    for (const FontFaceRead& face : read.faces) {
        const PackedFace record{face.index, static_cast<uint32_t>(face.pattern.size())};
        bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
        bytes += face.pattern;
    }
    return bytes;
}

bool UnpackFontFaces(const void* bytes, size_t size, FontFacesRead& read) {
    read = FontFacesRead();
    const char* at = static_cast<const char*>(bytes);
    const char* end = at + size;
    PackedHead head{};
    if (!Take(at, end, head) || head.faces > size / sizeof(PackedFace)) return false;
    read.tried = head.tried;
    read.glyphs = head.glyphs;
    read.reached = head.reached;
    read.count = head.count;
    read.bounded = head.bounded != 0;
    for (uint32_t i = 0; i < head.faces; ++i) {
        PackedFace record{};
        if (!Take(at, end, record) || record.length > static_cast<size_t>(end - at)) return false;
        read.faces.push_back({record.index, std::string(at, record.length)});
        at += record.length;
    }
    return at == end;
}
