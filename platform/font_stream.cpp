#include "platform/font_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <unistd.h>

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
    file->listedFaces = ListedFaces(head, length);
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
    return FT_Open_Face(library, &args, index, &face);
}
