#include "decode/font_face_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include FT_MODULE_H

#include "decode/byte_source.h"

namespace {

bool StartsWith(const unsigned char* head, unsigned long length, std::string_view magic) {
    return length >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}

// The forms the game's font files may take, with FreeType's drivers of each: an sfnt (TrueType
// or OpenType outlines), a collection of them, a Windows bitmap font as an executable's resources
// (".fon") or alone (".fnt", whose first word is its version 2 or 3). Anything else would reach
// FreeType's other drivers, one of which unpacks gzip, compress and bzip2 on its own, from the
// start again for each seek back.
struct ReadForm {
    std::string_view magic;
    FontDrivers drivers;
};
constexpr const char* kTrueType = "truetype";
constexpr const char* kCompact = "cff";
constexpr const char* kWindows = "winfonts";
using namespace std::string_view_literals;
constexpr ReadForm kReadForms[] = {
    {"\0\1\0\0"sv, {kTrueType}}, {"true"sv, {kTrueType}}, {"OTTO"sv, {kCompact}}, {"ttcf"sv, {kTrueType, kCompact}},
    {"MZ"sv, {kWindows}},        {"\0\2"sv, {kWindows}},  {"\0\3"sv, {kWindows}},
};

// A face that can be drawn, as FreeType opened it: from our stream, with outlines or a bounded
// number of strikes whose bitmaps are not colour images.
bool MayKeepFace(FT_Face face, const FaceStream& stream) {
    if (face->stream != &stream.record || face->num_fixed_sizes > kMaxFontStrikes) return false;
    if (FT_IS_SCALABLE(face)) return true;
    return face->num_fixed_sizes > 0 && !FT_HAS_COLOR(face);
}

// The bytes of a collection's count, as FreeType is to see them: the shown count at most.
void ShowBoundedCount(const FontSource& source, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (source.shownFaces == 0) return;
    constexpr unsigned long kEnd = kFontCountOffset + 4;
    for (unsigned long at = std::max(offset, kFontCountOffset); at < std::min(offset + count, kEnd); ++at)
        buffer[at - offset] = static_cast<unsigned char>(source.shownFaces >> (8 * (kEnd - 1 - at)));
}

// Charges a read of `count` bytes (0: a move) to the stream's bound; false past it.
bool MayRead(FaceStream& stream, unsigned long count) {
    const uint64_t charge = std::max<uint64_t>(count, kLeastFontReadCharge);
    if (charge > stream.readsLeft) {
        stream.readsLeft = 0;
        return false;
    }
    stream.readsLeft -= charge;
    return true;
}

// FreeType's read: `count` 0 only moves to `offset`, and then 0 means it could.
unsigned long ReadFontFile(FT_Stream record, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto& stream = *static_cast<FaceStream*>(record->descriptor.pointer);
    if (!MayRead(stream, count)) return count == 0 ? 1 : 0;
    if (count == 0) return offset <= record->size ? 0 : 1;
    const unsigned long done = ReadFontBytesAt(stream.source.fd, offset, buffer, count);
    ShowBoundedCount(stream.source, offset, buffer, done);
    return done;
}

// Each block is led by its size, so that what is freed is taken off what the library holds.
constexpr size_t kBlockHead = alignof(std::max_align_t);

BoundedFontLibrary& LibraryOf(FT_Memory memory) { return *static_cast<BoundedFontLibrary*>(memory->user); }

// The library's allocations, refused (and counted) past the ceiling.
void* AllocateWithin(FT_Memory memory, long size) {
    BoundedFontLibrary& library = LibraryOf(memory);
    if (size < 0 || static_cast<uint64_t>(size) > kFontMemoryCeiling - library.held) {
        ++library.refusals;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(kBlockHead + static_cast<size_t>(size)));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    library.held += static_cast<uint64_t>(size);
    return block + kBlockHead;
}
void Release(FT_Memory memory, void* block) {
    if (!block) return;
    auto* start = static_cast<unsigned char*>(block) - kBlockHead;
    long size = 0;
    std::memcpy(&size, start, sizeof size);
    LibraryOf(memory).held -= static_cast<uint64_t>(size);
    std::free(start);
}
void* ReallocateWithin(FT_Memory memory, long, long size, void* block) {
    if (!block) return AllocateWithin(memory, size);
    BoundedFontLibrary& library = LibraryOf(memory);
    auto* start = static_cast<unsigned char*>(block) - kBlockHead;
    long current = 0;
    std::memcpy(&current, start, sizeof current);
    if (size < 0 || (size > current && static_cast<uint64_t>(size - current) > kFontMemoryCeiling - library.held)) {
        ++library.refusals;
        return nullptr;
    }
    auto* moved = static_cast<unsigned char*>(std::realloc(start, kBlockHead + static_cast<size_t>(size)));
    if (!moved) return nullptr;
    std::memcpy(moved, &size, sizeof size);
    library.held = library.held - static_cast<uint64_t>(current) + static_cast<uint64_t>(size);
    return moved + kBlockHead;
}

// What the default set holds beside the modules of the forms read: other formats' drivers, the
// SVG and distance-field renderers and the table validators.
constexpr const char* kUnusedModules[] = {"type1",  "t1cid", "type42", "pfr",     "pcf",    "bdf",
                                          "ot-svg", "sdf",   "bsdf",   "otvalid", "gxvalid"};

// FT_Open_Face by driver `name` only.
FT_Error OpenWithDriver(FT_Library library, FaceStream& stream, const char* name, FT_Long index, FT_Face& face) {
    FT_Module driver = FT_Get_Module(library, name);
    if (!driver) return FT_Err_Missing_Module;
    stream.record.pos = 0;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM | FT_OPEN_DRIVER;
    args.stream = &stream.record;
    args.driver = driver;
    return FT_Open_Face(library, &args, index, &face);
}

}  // namespace

unsigned long ReadFontBytesAt(int fd, unsigned long offset, unsigned char* buffer, unsigned long count) {
    const int64_t got = ReadDescriptorAt(fd, static_cast<int64_t>(offset), buffer, count);
    return got > 0 ? static_cast<unsigned long>(got) : 0;
}

FontForm TellFontForm(const unsigned char* head, unsigned long length, FontDrivers& drivers) {
    drivers = {};
    for (const ReadForm& form : kReadForms)
        if (StartsWith(head, length, form.magic)) {
            drivers = form.drivers;
            return FontForm::Read;
        }
    for (std::string_view magic : {"\x1F\x8B"sv, "\x1F\x9D"sv, "BZh"sv, "wOFF"sv, "wOF2"sv})
        if (StartsWith(head, length, magic)) return FontForm::Packed;
    return FontForm::Other;
}

bool IsSingleSfnt(const unsigned char* head, unsigned long length) {
    for (std::string_view magic : {"\0\1\0\0"sv, "true"sv, "OTTO"sv})
        if (StartsWith(head, length, magic)) return true;
    return false;
}

uint32_t ListedFontFaces(const unsigned char* head, unsigned long length) {
    if (length < kFontHeadBytes || !StartsWith(head, length, "ttcf")) return 0;
    return uint32_t{head[8]} << 24 | uint32_t{head[9]} << 16 | uint32_t{head[10]} << 8 | head[11];
}

// The public calls add none but the default set; the unused are taken out before any face is
// read, and a face names its driver as well, so that no module of a later FreeType reads one.
BoundedFontLibrary::BoundedFontLibrary() : memory{this, AllocateWithin, Release, ReallocateWithin} {
    if (FT_New_Library(&memory, &library) != 0) {
        library = nullptr;
        return;
    }
    FT_Add_Default_Modules(library);
    for (const char* name : kUnusedModules)
        if (FT_Module module = FT_Get_Module(library, name)) FT_Remove_Module(library, module);
    FT_Set_Default_Properties(library);
}

// Not FT_Done_FreeType, which would free the memory record, ours.
BoundedFontLibrary::~BoundedFontLibrary() {
    if (library) FT_Done_Library(library);
}

FT_Error OpenFaceFrom(FT_Library library, const FontSource& source, FT_Long index, FaceStream& stream, FT_Face& face) {
    face = nullptr;
    stream.record = FT_StreamRec{};
    stream.record.size = static_cast<unsigned long>(source.size);
    stream.record.descriptor.pointer = &stream;
    stream.record.read = ReadFontFile;
    stream.source = source;
    AllowFaceReads(stream);
    FT_Error error = FT_Err_Unknown_File_Format;
    for (const char* driver : source.drivers) {
        if (!driver || error != FT_Err_Unknown_File_Format) break;
        error = OpenWithDriver(library, stream, driver, index, face);
    }
    if (error != 0 || MayKeepFace(face, stream)) return error;
    FT_Done_Face(face);
    face = nullptr;
    return FT_Err_Unknown_File_Format;
}
