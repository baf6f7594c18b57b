// Feeds arbitrary bytes to the reader of a game's font files, as a file of its own: the check of
// its form by its first bytes, FreeType's faces and fontconfig's query of each (read in this
// process, as the decoder reads them, and handed back as the decoder hands them), within the bounds
// on faces a file, on files a game and on what one face reads; then the face of the seeds'
// family is drawn, as a game's face is, within the drawing library's ceiling and the bound on a
// glyph's bitmap.
// The first byte's lowest bit picks the form: the bytes as they are, or a collection whose header
// lists the font after it as many times as the next four bytes say (one face listed a million
// times is one such); its other bits the size drawn. The files stay added across inputs until a
// bound refused something, so that both refusals are met too.
#include "platform/private_fonts.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include "platform/font_face_client.h"
#include "platform/graphics.h"
#include "tools/gamedata/one_face_collection.h"
#include "tools/gamedata/png_strike_font.h"
#include "tools/gamedata/windows_bitmap_font.h"
#include "fuzz/writer_seeds.h"

namespace {

constexpr const char* kSeedFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// What FreeType accepts of a collection's face count: 32 bytes of file for each.
constexpr uint32_t kBytesPerListedFace = 32;
constexpr uint32_t kMostListedFaces = 1u << 20;

using font_collection::PutBigEndian;
using font_collection::ReadBigEndian;

uint32_t ReadBigEndian16(const std::string& bytes, size_t at) {
    return uint32_t{static_cast<uint8_t>(bytes[at])} << 8 | static_cast<uint8_t>(bytes[at + 1]);
}

// `font` with the outlines of its first kKeptGlyphs glyphs only (every later glyph empty), so that
// the seed fits the fuzzer's longest input and an input is read in a fraction of the time.
constexpr uint32_t kKeptGlyphs = 64;
std::string FewOutlines(const std::string& font) {
    if (font.size() < 12) return font;
    const uint32_t tables = ReadBigEndian16(font, 4);
    auto find = [&](const char* tag, uint32_t& offset, uint32_t& length) {
        for (uint32_t i = 0; i < tables && 28 + i * 16 <= font.size(); ++i) {
            if (font.compare(12 + i * 16, 4, tag) != 0) continue;
            offset = ReadBigEndian(font, 12 + i * 16 + 8);
            length = ReadBigEndian(font, 12 + i * 16 + 12);
            return offset + uint64_t{length} <= font.size();
        }
        return false;
    };
    uint32_t head = 0, headLength = 0, loca = 0, locaLength = 0, glyf = 0, glyfLength = 0;
    if (!find("head", head, headLength) || headLength < 54 || !find("loca", loca, locaLength) ||
        !find("glyf", glyf, glyfLength)) {
        return font;
    }
    const bool longOffsets = ReadBigEndian16(font, head + 50) != 0;
    const uint32_t entry = longOffsets ? 4 : 2;
    if (locaLength < (kKeptGlyphs + 1) * entry) return font;
    std::string out = font;
    const uint32_t kept = longOffsets ? ReadBigEndian(font, loca + kKeptGlyphs * 4)
                                      : ReadBigEndian16(font, loca + kKeptGlyphs * 2) * 2;
    for (uint32_t at = loca + (kKeptGlyphs + 1) * entry; at + entry <= loca + locaLength; at += entry) {
        for (uint32_t b = 0; b < entry; ++b) out[at + b] = font[loca + kKeptGlyphs * entry + b];
    }
    if (kept > glyfLength) return font;
    // The tail of the glyph table goes; every table after it moves up.
    const uint32_t cut = glyfLength - kept;
    out.erase(glyf + kept, cut);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 12 + i * 16;
        const uint32_t offset = ReadBigEndian(out, record + 8);
        if (offset > glyf) PutBigEndian(out, record + 8, offset - cut);
        if (offset == glyf) PutBigEndian(out, record + 12, kept);
    }
    return out;
}

std::vector<uint8_t> Seed(uint8_t form, const std::string& head, const std::string& font) {
    std::vector<uint8_t> seed{form};
    seed.insert(seed.end(), head.begin(), head.end());
    seed.insert(seed.end(), font.begin(), font.end());
    return seed;
}

// The family of the bitmap seeds, which the games' faces are drawn by: an input that keeps it
// is drawn as a game's face.
constexpr const char* kSeedFamily = "Seed";

// The seeds' face drawn at a size of 8 to 1024 pixels. The drawing state lasts until the files
// are removed, as a game's does.
bool g_drawing = false;
void DrawSeedFace(uint8_t choice) {
    if (!g_drawing && StartGraphics(64, 32) != 0) return;
    g_drawing = true;
    const int handle = CreateFontHandle(kSeedFamily, 8 + (choice >> 1) * 8, 5, FontTypeAntiAliased);
    if (handle < 0) return;
    GetStringWidth("AH", handle);
    DrawString(0, 0, "AH\xE3\x81\x82", 0xFFFFFF, handle);
    DeleteFontHandle(handle);
}

}  // namespace

// Fontconfig keeps caches of what it has read for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// A seed of each form read: IPA Gothic with few outlines, as it is, marked as OpenType outlines and
// listed a million times; a Windows bitmap font alone and in an executable's header, and one
// whose glyphs are larger than the sizes drawn; a face of PNG strikes.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ReadFontFacesHereForTests(true);
    // The drawing state of the last input goes before the globals holding it, as a game's goes
    // at its end: the leak check at exit would find it unreachable.
    std::atexit([] {
        if (g_drawing) ShutdownGraphics();
    });
    std::string font;
    if (std::FILE* file = std::fopen(kSeedFont, "rb")) {
        char buffer[1 << 16];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) font.append(buffer, got);
        std::fclose(file);
    }
    if (font.empty()) return 0;
    font = FewOutlines(font);
    const std::string bitmap = WindowsBitmapFont(kSeedFamily);
    AddSeedsToCorpus(*argc, *argv,
                     {Seed(0, "", font), Seed(0, "OTTO", font.substr(4)),
                      Seed(1, std::string("\0\x0F\x42\x40", 4), font), Seed(0, "", bitmap),
                      Seed(0, std::string("MZ") + std::string(62, '\0'), bitmap),
                      Seed(2, "", WindowsBitmapFont(kSeedFamily, 8, 300, 200)),
                      Seed(0, "", PngStrikeFont(kSeedFamily, BlackPngBytes(64)))});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    uint64_t fileSize = bytes.size();
    if ((data[0] & 1) != 0 && bytes.size() >= 4) {
        const uint32_t faces = ReadBigEndian(bytes, 0) % kMostListedFaces + 1;
        bytes = OneFaceCollection(bytes.substr(4), faces);
        fileSize = bytes.size() + uint64_t{faces} * kBytesPerListedFace;
    }
    char path[] = "/tmp/fuzz_font_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return 0;
    // A sparse tail: the size a collection of so many faces must have costs no memory.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         ::ftruncate(fd, static_cast<off_t>(fileSize)) == 0;
    ::close(fd);
    if (written && AddPrivateFontFile(path)) DrawSeedFace(data[0]);
    ::unlink(path);  // what was added reads through the descriptor it keeps
    const RefusedPrivateFonts refused = PrivateFontsRefused();
    if (refused.files > 0 || refused.faces > 0) {
        RemovePrivateFontFiles();
        if (g_drawing) ShutdownGraphics();  // the faces drawn go with the files
        g_drawing = false;
    }
    return 0;
}
