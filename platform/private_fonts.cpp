#include "platform/private_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// Needs both headers above.
#include <map>

#include <fontconfig/fcfreetype.h>

#include "platform/file_layer.h"
#include "platform/private_font_set.h"

namespace {

// A font file larger than this is not added.
constexpr int64_t kMaxPrivateFontBytes = int64_t{256} << 20;

// The font files added: each read once, from the descriptor whose type was checked, so neither
// fontconfig nor FreeType ever opens a game file by its name.
struct PrivateFonts {
    FcFontSet* faces = nullptr;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> bytesByFile;
};
PrivateFonts g_privateFonts;

// Adds the pattern of every face in `bytes` to the set; false when FreeType reads none.
bool AddFaces(const std::vector<uint8_t>& bytes, const std::string& file) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    int added = 0;
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), index, &face) != 0) break;
        count = face->num_faces;
        FcPattern* pattern = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(file.c_str()),
                                                 static_cast<unsigned>(index), nullptr);
        FT_Done_Face(face);
        if (pattern == nullptr) continue;
        if (!g_privateFonts.faces) g_privateFonts.faces = FcFontSetCreate();
        if (g_privateFonts.faces && FcFontSetAdd(g_privateFonts.faces, pattern)) {
            ++added;
        } else {
            FcPatternDestroy(pattern);
        }
    }
    FT_Done_FreeType(library);
    return added > 0;
}

}  // namespace

bool AddPrivateFontFile(const std::string& path) {
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    if (ReadWholeRegularFile(path, *bytes, kMaxPrivateFontBytes) != WholeFileRead::Read) return false;
    if (!AddFaces(*bytes, path)) return false;
    g_privateFonts.bytesByFile[path] = std::move(bytes);
    return true;
}

void RemovePrivateFontFiles() {
    if (g_privateFonts.faces) FcFontSetDestroy(g_privateFonts.faces);
    g_privateFonts = PrivateFonts{};
}

FcFontSet* PrivateFontSet() { return g_privateFonts.faces; }

std::shared_ptr<const std::vector<uint8_t>> PrivateFontBytes(const std::string& file) {
    const auto found = g_privateFonts.bytesByFile.find(file);
    return found == g_privateFonts.bytesByFile.end() ? nullptr : found->second;
}
