#include "platform/private_fonts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// fcfreetype.h needs both headers above.
#include <fontconfig/fcfreetype.h>

#include "platform/font_stream.h"
#include "platform/private_font_set.h"
#include "platform/window.h"

namespace {

// The font files added: each opened once, and its descriptor, whose type was checked, kept for
// the faces read from it, so neither fontconfig nor FreeType ever opens a game file by its name.
struct PrivateFonts {
    FcFontSet* faces = nullptr;
    std::map<std::string, std::shared_ptr<const FontFile>> filesByPath;
    // Counted whether they hold a font or not: a file of garbage costs a look too.
    int filesTried = 0;
    int facesTried = 0;
    int64_t glyphsRead = 0;
    RefusedPrivateFonts refused;
};
PrivateFonts g_privateFonts;

bool CloseAsked() { return ProcessMessagesIfDue(kAnswerIntervalMs) != 0; }

// Adds the pattern of every face in `file` to the set, within the bound; false when FreeType
// reads none.
bool AddFaces(const std::shared_ptr<const FontFile>& file, const std::string& path) {
    BoundedFontLibrary library;
    if (!library.library) return false;
    int added = 0;
    FT_Long count = 1;
    FT_Long index = 0;
    bool bounded = false;  // the faces' bound or the glyphs' was met
    for (; index < count && !CloseAsked(); ++index) {
        if (g_privateFonts.facesTried >= kMaxPrivateFontFaces) {
            bounded = true;
            break;
        }
        ++g_privateFonts.facesTried;
        FontStream stream;
        stream.answersWindow = true;
        FT_Face face = nullptr;
        const int refusals = library.refusals;
        if (OpenStreamFace(library.library, file, index, stream, face) != 0) break;
        count = face->num_faces;
        if (g_privateFonts.glyphsRead + face->num_glyphs > kMaxPrivateFontGlyphs) {
            FT_Done_Face(face);
            bounded = true;
            break;
        }
        g_privateFonts.glyphsRead += face->num_glyphs;
        FcPattern* pattern = FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(path.c_str()),
                                                 static_cast<unsigned>(index), nullptr);
        FT_Done_Face(face);
        // A face whose reads or memory met the bound was read in part: it is not offered.
        if (pattern && (stream.readsLeft == 0 || library.refusals != refusals)) {
            FcPatternDestroy(pattern);
            pattern = nullptr;
        }
        if (pattern == nullptr) continue;
        if (!g_privateFonts.faces) g_privateFonts.faces = FcFontSetCreate();
        if (g_privateFonts.faces && FcFontSetAdd(g_privateFonts.faces, pattern)) {
            ++added;
        } else {
            FcPatternDestroy(pattern);
        }
    }
    // The stream shows FreeType a collection's count within the bound; the header says it whole.
    const int64_t listed = std::max<int64_t>(file->listedFaces, count);
    if (index == count || bounded) g_privateFonts.refused.faces += listed - index;
    return added > 0;
}

}  // namespace

bool AddPrivateFontFile(const std::string& path) {
    if (g_privateFonts.filesTried >= kMaxPrivateFontFiles) {
        ++g_privateFonts.refused.files;
        return false;
    }
    if (CloseAsked()) return false;
    ++g_privateFonts.filesTried;
    std::shared_ptr<const FontFile> file = OpenFontFile(path, false);
    if (!file) return false;
    if (file->form != FontForm::Read) {
        // A file of no font form says nothing; a compressed font is one the game meant to use.
        if (file->form == FontForm::Packed) ++g_privateFonts.refused.packed;
        return false;
    }
    if (!AddFaces(file, path)) return false;
    g_privateFonts.filesByPath[path] = std::move(file);
    return true;
}

RefusedPrivateFonts PrivateFontsRefused() { return g_privateFonts.refused; }

void RemovePrivateFontFiles() {
    if (g_privateFonts.faces) FcFontSetDestroy(g_privateFonts.faces);
    g_privateFonts = PrivateFonts{};
}

FcFontSet* PrivateFontSet() { return g_privateFonts.faces; }

std::shared_ptr<const FontFile> PrivateFontFile(const std::string& file) {
    const auto found = g_privateFonts.filesByPath.find(file);
    return found == g_privateFonts.filesByPath.end() ? nullptr : found->second;
}
