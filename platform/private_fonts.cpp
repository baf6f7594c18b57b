#include "platform/private_fonts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include <fontconfig/fontconfig.h>

#include "platform/font_face_client.h"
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

// Whether a reading keeps within what it was allowed: the decoder's word is checked.
bool KeptWithin(const FontFacesRead& read, const FontFaceBounds& bounds) {
    if (read.tried < 0 || read.tried > bounds.facesLeft || read.glyphs < 0 || read.glyphs > bounds.glyphsLeft)
        return false;
    if (read.reached < 0 || read.count < 0 || read.faces.size() > static_cast<size_t>(read.tried)) return false;
    return std::all_of(read.faces.begin(), read.faces.end(),
                       [&](const FontFaceRead& face) { return face.index < read.reached; });
}

// The face's pattern as fontconfig's text gives it, its file and index set here; nullptr when
// the text does not parse.
FcPattern* FacePattern(const FontFaceRead& face, const std::string& path) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(face.pattern.c_str()));
    if (!pattern) return nullptr;
    FcPatternDel(pattern, FC_FILE);
    FcPatternDel(pattern, FC_INDEX);
    if (!FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str())) ||
        !FcPatternAddInteger(pattern, FC_INDEX, static_cast<int>(face.index))) {
        FcPatternDestroy(pattern);
        return nullptr;
    }
    return pattern;
}

// Adds the pattern of every face in `file` to the set, within the bounds; false when none is
// read. The faces are read in the decoder: a file it cannot read, or one past its budget, is
// refused as a file that holds no font.
bool AddFaces(const FontFile& file, const std::string& path) {
    const FontSource source = file.Source();
    const FontFaceBounds bounds{kMaxPrivateFontFaces - g_privateFonts.facesTried,
                                kMaxPrivateFontGlyphs - g_privateFonts.glyphsRead, source.shownFaces};
    FontFacesRead read;
    if (bounds.facesLeft <= 0) {
        read.bounded = true;
        read.count = 1;
    } else if (!ReadFontFacesApart(file, bounds, read) || !KeptWithin(read, bounds)) {
        ++g_privateFonts.facesTried;
        return false;
    }
    g_privateFonts.facesTried += read.tried;
    g_privateFonts.glyphsRead += read.glyphs;
    int added = 0;
    for (const FontFaceRead& face : read.faces) {
        FcPattern* pattern = FacePattern(face, path);
        if (!pattern) continue;
        if (!g_privateFonts.faces) g_privateFonts.faces = FcFontSetCreate();
        if (g_privateFonts.faces && FcFontSetAdd(g_privateFonts.faces, pattern)) {
            ++added;
        } else {
            FcPatternDestroy(pattern);
        }
    }
    // The stream shows FreeType a collection's count within the bound; the header says it whole.
    const int64_t listed = std::max<int64_t>(file.listedFaces, read.count);
    if (read.reached == read.count || read.bounded) g_privateFonts.refused.faces += listed - read.reached;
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
    if (file->form != FontForm::Read && !PlantsDecoderFault(*file)) {
        // A file of no font form says nothing; a compressed font is one the game meant to use.
        if (file->form == FontForm::Packed) ++g_privateFonts.refused.packed;
        return false;
    }
    if (!AddFaces(*file, path)) return false;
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
