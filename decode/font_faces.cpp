#include "decode/font_faces.h"

#include <cstring>
#include <map>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include "decode/font_face_stream.h"

// fcfreetype.h needs both fontconfig's and FreeType's headers first.
#include <fontconfig/fcfreetype.h>

namespace {

// The file's form as its first bytes tell it, with its size: false for a form not read.
// `collection` tells a collection, whose faces are listed by where each begins.
bool SourceOf(int fd, uint32_t shownFaces, FontSource& source, bool& collection) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    unsigned char head[kFontHeadBytes];
    if (ReadFontBytesAt(fd, 0, head, sizeof head) != sizeof head) return false;
    source.fd = fd;
    source.size = info.st_size;
    source.shownFaces = shownFaces;
    collection = ListedFontFaces(head, sizeof head) > 0;
    return TellFontForm(head, sizeof head, source.drivers) == FontForm::Read;
}

// Where a collection's face `index` begins, as its list says; -1 when it cannot be read.
int64_t FaceStart(int fd, FT_Long index) {
    unsigned char entry[4];
    if (ReadFontBytesAt(fd, kFontHeadBytes + 4 * static_cast<unsigned long>(index), entry, sizeof entry) !=
        sizeof entry)
        return -1;
    return int64_t{entry[0]} << 24 | int64_t{entry[1]} << 16 | int64_t{entry[2]} << 8 | entry[3];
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

// What the reading of one face gave. Its pattern is empty when it is not offered: it was not
// described, past the glyphs left, or its reads or memory met the bound and it was read in part.
struct FaceOutcome {
    FT_Error error = 0;
    FT_Long count = 0;
    FT_Long glyphs = 0;
    std::string pattern;
};

FaceOutcome ReadFace(BoundedFontLibrary& library, const FontSource& source, FT_Long index, int64_t glyphsLeft) {
    FaceOutcome outcome;
    FaceStream stream;
    FT_Face face = nullptr;
    const int refusals = library.refusals;
    outcome.error = OpenFaceFrom(library.library, source, index, stream, face);
    if (outcome.error != 0) return outcome;
    outcome.count = face->num_faces;
    outcome.glyphs = face->num_glyphs;
    if (outcome.glyphs <= glyphsLeft) outcome.pattern = DescribeFace(face, index);
    FT_Done_Face(face);
    if (stream.readsLeft == 0 || library.refusals != refusals) outcome.pattern.clear();
    return outcome;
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
    bool collection = false;
    BoundedFontLibrary library;
    if (!SourceOf(fd, bounds.shownFaces, source, collection) || !library.library) return read;
    // A collection may list one face many times: each place is read once.
    std::map<int64_t, FaceOutcome> byStart;
    size_t room = kMostFontFacesBytes - sizeof(PackedHead);
    FT_Long count = 1;
    FT_Long index = 0;
    for (; index < count; ++index) {
        if (read.tried >= bounds.facesLeft) {
            read.bounded = true;
            break;
        }
        ++read.tried;
        const int64_t start = collection ? FaceStart(fd, index) : -1;
        const auto known = start >= 0 ? byStart.find(start) : byStart.end();
        const FaceOutcome outcome =
            known != byStart.end() ? known->second : ReadFace(library, source, index, bounds.glyphsLeft - read.glyphs);
        if (outcome.error != 0) break;
        count = outcome.count;
        if (read.glyphs + outcome.glyphs > bounds.glyphsLeft) {
            read.bounded = true;
            break;
        }
        read.glyphs += outcome.glyphs;
        if (start >= 0) byStart.emplace(start, outcome);
        if (outcome.pattern.empty() || outcome.pattern.size() + sizeof(PackedFace) > room) continue;
        room -= outcome.pattern.size() + sizeof(PackedFace);
        read.faces.push_back({static_cast<uint32_t>(index), outcome.pattern});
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
