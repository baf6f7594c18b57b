#include "platform/font_stream.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

#include "platform/file_layer.h"

namespace {

// FreeType's read: `count` 0 only moves to `offset`, and then 0 means it could.
unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    if (count == 0) return offset <= stream->size ? 0 : 1;
    const auto* file = static_cast<const FontFile*>(stream->descriptor.pointer);
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = ::pread(file->fd.fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<unsigned long>(got);
    }
    return done;
}

}  // namespace

std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed) {
    int64_t size = 0;
    const int fd = installed ? OpenInstalledFile(path, &size) : OpenRegularFile(path, &size);
    return fd < 0 ? nullptr : std::make_shared<const FontFile>(fd, size);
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
