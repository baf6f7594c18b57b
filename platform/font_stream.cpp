#include "platform/font_stream.h"

#include <cstdint>
#include <utility>

#include "platform/file_layer.h"
#include "platform/private_fonts.h"

namespace {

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
    if (ReadFontBytesAt(fd, kFontHeadBytes, records, bytes) != bytes) return false;
    for (unsigned long t = 0; t < tables; ++t) {
        const unsigned char* record = records + t * kSfntRecordBytes;
        for (int i = 0; i < 4; ++i)
            if (record[i] < 0x20 || record[i] > 0x7E) return false;
        if (uint64_t{Be32(record + 8)} + Be32(record + 12) > static_cast<uint64_t>(size)) return false;
    }
    return true;
}

}  // namespace

FontSource FontFile::Source() const {
    FontSource source;
    source.fd = fd.fd;
    source.size = size;
    source.drivers = drivers;
    if (listedFaces > static_cast<uint32_t>(kMaxPrivateFontFaces)) source.shownFaces = kMaxPrivateFontFaces;
    return source;
}

std::shared_ptr<const FontFile> OpenFontFile(const std::string& path, bool installed) {
    int64_t size = 0;
    const int fd = installed ? OpenInstalledFile(path, &size) : OpenRegularFile(path, &size);
    if (fd < 0) return nullptr;
    auto file = std::make_shared<FontFile>(fd, size);
    unsigned char head[kFontHeadBytes];
    const unsigned long length = ReadFontBytesAt(fd, 0, head, sizeof head);
    file->form = TellFontForm(head, length, file->drivers);
    if (!installed && IsSingleSfnt(head, length) && !SfntDirectoryHolds(fd, size, head)) {
        file->form = FontForm::Other;
        file->drivers = {};
    }
    file->listedFaces = ListedFontFaces(head, length);
    return file;
}

FT_Error OpenStreamFace(FT_Library library, std::shared_ptr<const FontFile> file, FT_Long index, FontStream& stream,
                        FT_Face& face) {
    stream.file = std::move(file);
    return OpenFaceFrom(library, stream.file->Source(), index, stream.reading, face);
}
