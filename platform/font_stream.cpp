#include "platform/font_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <unistd.h>

#include "platform/file_layer.h"
#include "platform/private_fonts.h"

namespace {

// Where a collection's header holds its face count.
constexpr unsigned long kCountOffset = 8;
constexpr unsigned long kCountBytes = 4;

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

// The face count of a collection's header, 0 for any other file.
uint32_t ListedFaces(int fd) {
    unsigned char header[kCountOffset + kCountBytes];
    if (ReadAt(fd, 0, header, sizeof header) != sizeof header || std::memcmp(header, "ttcf", 4) != 0) return 0;
    return uint32_t{header[8]} << 24 | uint32_t{header[9]} << 16 | uint32_t{header[10]} << 8 | header[11];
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

// FreeType's read: `count` 0 only moves to `offset`, and then 0 means it could.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;
    const auto* file = static_cast<const FontFile*>(stream->descriptor.pointer);
    const unsigned long done = ReadAt(file->fd.fd, offset, buffer, count);
    ShowBoundedCount(*file, offset, buffer, done);
    return done;
}

}  // namespace

std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed) {
    int64_t size = 0;
    const int fd = installed ? OpenInstalledFile(path, &size) : OpenRegularFile(path, &size);
    if (fd < 0) return nullptr;
    auto file = std::make_shared<FontFile>(fd, size);
    file->listedFaces = ListedFaces(fd);
    return file;
}

FT_Error OpenStreamFace(FT_Library library, std::shared_ptr<const FontFile> file, FT_Long index, FontStream& stream,
                        FT_Face& face) {
    face = nullptr;
    stream.record = FT_StreamRec{};
    stream.record.size = static_cast<unsigned long>(file->size);
    stream.record.descriptor.pointer = const_cast<FontFile*>(file.get());
    stream.record.read = ReadFontFile;
    stream.file = std::move(file);
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream.record;
    return FT_Open_Face(library, &args, index, &face);
}
