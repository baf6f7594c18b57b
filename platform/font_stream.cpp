#include "platform/font_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <unistd.h>

#include FT_FONT_FORMATS_H
#include FT_MODULE_H

#include "platform/file_layer.h"
#include "platform/private_fonts.h"
#include "platform/window.h"

namespace {

// Where a collection's header holds its face count.
constexpr unsigned long kCountOffset = 8;
constexpr unsigned long kCountBytes = 4;
constexpr unsigned long kHeadBytes = kCountOffset + kCountBytes;

unsigned long ReadAt(int fd, unsigned long offset, unsigned char* buffer, unsigned long count) {
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}

bool StartsWith(const unsigned char* head, unsigned long length, std::string_view magic) {
    return length >= magic.size() && std::memcmp(head, magic.data(), magic.size()) == 0;
}

// The forms the game's font files may take: an sfnt (TrueType or OpenType outlines), a collection
// of them, a Windows bitmap font as an executable's resources (".fon") or alone (".fnt", whose
// first word is its version 2 or 3). Anything else would reach FreeType's other drivers, one of
// which unpacks gzip, compress and bzip2 on its own, from the start again for each seek back.
FontForm FormOf(const unsigned char* head, unsigned long length) {
    using namespace std::string_view_literals;
    for (std::string_view magic : {"\0\1\0\0"sv, "true"sv, "OTTO"sv, "ttcf"sv, "MZ"sv, "\0\2"sv, "\0\3"sv})
        if (StartsWith(head, length, magic)) return FontForm::Read;
    for (std::string_view magic : {"\x1F\x8B"sv, "\x1F\x9D"sv, "BZh"sv, "wOFF"sv, "wOF2"sv})
        if (StartsWith(head, length, magic)) return FontForm::Packed;
    return FontForm::Other;
}

// Tables an sfnt's directory may list: a real font has a few dozen.
constexpr unsigned long kMaxSfntTables = 256;
constexpr unsigned long kSfntRecordBytes = 16;

uint32_t Be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Whether a single sfnt's table directory (after its first 12 bytes) lists at least one table,
// each named by four printable letters and lying inside the file. FreeType takes a file whose
// directory fails for another layout (a resource fork holding a packed font, which it unpacks in
// memory), so such a file never reaches it.
bool SfntDirectoryHolds(int fd, int64_t size, const unsigned char* head) {
    const unsigned long tables = unsigned{head[4]} << 8 | head[5];
    if (tables == 0 || tables > kMaxSfntTables) return false;
    unsigned char records[kMaxSfntTables * kSfntRecordBytes];
    const unsigned long bytes = tables * kSfntRecordBytes;
    if (ReadAt(fd, kHeadBytes, records, bytes) != bytes) return false;
    for (unsigned long t = 0; t < tables; ++t) {
        const unsigned char* record = records + t * kSfntRecordBytes;
        for (int i = 0; i < 4; ++i)
            if (record[i] < 0x20 || record[i] > 0x7E) return false;
        if (uint64_t{Be32(record + 8)} + Be32(record + 12) > static_cast<uint64_t>(size)) return false;
    }
    return true;
}

bool IsSingleSfnt(const unsigned char* head, unsigned long length) {
    using namespace std::string_view_literals;
    for (std::string_view magic : {"\0\1\0\0"sv, "true"sv, "OTTO"sv})
        if (StartsWith(head, length, magic)) return true;
    return false;
}

// FreeType's formats of the drivers a game's face may come from.
bool IsReadFormat(const char* format) {
    using namespace std::string_view_literals;
    if (!format) return false;
    for (std::string_view read : {"TrueType"sv, "CFF"sv, "Windows FNT"sv})
        if (read == format) return true;
    return false;
}

// A game's face as FreeType opened it: from our stream, by a driver of the forms read, with
// outlines or a bounded number of strikes to draw.
bool MayKeepFace(FT_Face face, const FontStream& stream) {
    if (face->stream != &stream.record || !IsReadFormat(FT_Get_Font_Format(face))) return false;
    if (face->num_fixed_sizes > kMaxFontStrikes) return false;
    return FT_IS_SCALABLE(face) || face->num_fixed_sizes > 0;
}

// The face count of a collection's header, 0 for any other file.
uint32_t ListedFaces(const unsigned char* head, unsigned long length) {
    if (length < kHeadBytes || !StartsWith(head, length, "ttcf")) return 0;
    return uint32_t{head[8]} << 24 | uint32_t{head[9]} << 16 | uint32_t{head[10]} << 8 | head[11];
}

// The bytes of a collection's count, as FreeType is to see them: the bound at most.
void ShowBoundedCount(const FontFile& file, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (file.listedFaces <= static_cast<uint32_t>(kMaxPrivateFontFaces)) return;
    const uint32_t shown = kMaxPrivateFontFaces;
    for (unsigned long at = std::max(offset, kCountOffset); at < std::min(offset + count, kCountOffset + kCountBytes);
         ++at) {
        buffer[at - offset] = static_cast<unsigned char>(shown >> (8 * (kCountOffset + kCountBytes - 1 - at)));
    }
}

// Charges a read of `count` bytes (0: a move) to the stream's bound; false past it, or once the
// window was asked to close while the stream answers it.
bool MayRead(FontStream& stream, unsigned long count) {
    const uint64_t charge = std::max<uint64_t>(count, kLeastFontReadCharge);
    if (charge > stream.readsLeft) {
        stream.readsLeft = 0;
        return false;
    }
    if (stream.answersWindow && ProcessMessagesIfDue(kFontAnswerIntervalMs) != 0) return false;
    stream.readsLeft -= charge;
    return true;
}

// FreeType's read: `count` 0 only moves to `offset`, and then 0 means it could.
unsigned long ReadFontFile(FT_Stream record, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto& stream = *static_cast<FontStream*>(record->descriptor.pointer);
    if (!MayRead(stream, count)) return count == 0 ? 1 : 0;
    if (count == 0) return offset <= record->size ? 0 : 1;
    const unsigned long done = ReadAt(stream.file->fd.fd, offset, buffer, count);
    ShowBoundedCount(*stream.file, offset, buffer, done);
    return done;
}

// The bounded library's allocation of `size` bytes: false, counted, past the bound.
bool MayAllocate(FT_Memory memory, long size) {
    if (size >= 0 && static_cast<uint64_t>(size) <= kFontReadBound) return true;
    ++static_cast<BoundedFontLibrary*>(memory->user)->refusals;
    return false;
}
void* AllocateWithin(FT_Memory memory, long size) {
    return MayAllocate(memory, size) ? std::malloc(static_cast<size_t>(size)) : nullptr;
}
void* ReallocateWithin(FT_Memory memory, long, long size, void* block) {
    return MayAllocate(memory, size) ? std::realloc(block, static_cast<size_t>(size)) : nullptr;
}
void Release(FT_Memory, void* block) { std::free(block); }

}  // namespace

BoundedFontLibrary::BoundedFontLibrary() : memory{this, AllocateWithin, Release, ReallocateWithin} {
    if (FT_New_Library(&memory, &library) != 0) {
        library = nullptr;
        return;
    }
    FT_Add_Default_Modules(library);
    FT_Set_Default_Properties(library);
}

// Not FT_Done_FreeType, which would free the memory record, ours.
BoundedFontLibrary::~BoundedFontLibrary() {
    if (library) FT_Done_Library(library);
}

std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed) {
    int64_t size = 0;
    const int fd = installed ? OpenInstalledFile(path, &size) : OpenRegularFile(path, &size);
    if (fd < 0) return nullptr;
    auto file = std::make_shared<FontFile>(fd, size);
    unsigned char head[kHeadBytes];
    const unsigned long length = ReadAt(fd, 0, head, sizeof head);
    file->form = FormOf(head, length);
    if (!installed && IsSingleSfnt(head, length) && !SfntDirectoryHolds(fd, size, head)) file->form = FontForm::Other;
    file->listedFaces = ListedFaces(head, length);
    file->installed = installed;
    return file;
}

FT_Error OpenStreamFace(FT_Library library, std::shared_ptr<const FontFile> file, FT_Long index, FontStream& stream,
                        FT_Face& face) {
    face = nullptr;
    stream.record = FT_StreamRec{};
    stream.record.size = static_cast<unsigned long>(file->size);
    stream.record.descriptor.pointer = &stream;
    stream.record.read = ReadFontFile;
    stream.file = std::move(file);
    AllowFontReads(stream);
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream.record;
    const bool installed = stream.file->installed;
    const FT_Error error = FT_Open_Face(library, &args, index, &face);
    if (error != 0 || installed || MayKeepFace(face, stream)) return error;
    FT_Done_Face(face);
    face = nullptr;
    return FT_Err_Unknown_File_Format;
}
