// Font handles: faces found through fontconfig, glyphs rendered by FreeType into a8 coverage kept
// in one cache shared by every handle, and drawn through the compositor.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/font_stream.h"
#include "platform/graphics_internal.h"
#include "platform/private_font_set.h"

namespace {
// An a8 image over bytes of its own, which a lone glyph is drawn through as it stands.
class CoverImage {
public:
    CoverImage() = default;
    CoverImage(const CoverImage&) = delete;
    CoverImage& operator=(const CoverImage&) = delete;
    ~CoverImage() {
        if (image_) pixman_image_unref(image_);
    }

    pixman_image_t* get() const { return image_; }
    size_t Bytes() const { return bits_.size() * sizeof(uint32_t); }
    // `src` (w x h) placed at (x, y) in an empty w2 x h2 image.
    void Make(const uint8_t* src, int w, int h, int x, int y, int w2, int h2) {
        const int stride = (w2 + 3) / 4 * 4;
        bits_.assign(static_cast<size_t>(stride / 4) * h2, 0);
        auto* bytes = reinterpret_cast<uint8_t*>(bits_.data());
        for (int row = 0; row < h; ++row)
            std::memcpy(bytes + static_cast<size_t>(row + y) * stride + x, src + static_cast<size_t>(row) * w,
                        static_cast<size_t>(w));
        image_ = pixman_image_create_bits(PIXMAN_a8, w2, h2, bits_.data(), stride);
    }

private:
    std::vector<uint32_t> bits_;
    pixman_image_t* image_ = nullptr;
};

struct Glyph {
    int left = 0, top = 0, width = 0, height = 0;  // bitmap placement from the pen and baseline
    int advance = 0;
    std::vector<uint8_t> coverage;      // width x height, 0-255
    std::vector<uint8_t> edgeCoverage;  // (width + 2e) x (height + 2e): the glyph grown by e
    // Made when the glyph is first drawn alone, both (width + 2e) x (height + 2e): the glyph in
    // the frame of its edge, and the edge.
    CoverImage cover, edgeCover;
};

// A font file opened once; handles of every size share it and set their size before rendering.
struct FaceFile {
    FT_Face face = nullptr;
    int pixelSize = 0;
    std::unique_ptr<FontStream> stream;  // what the face reads through
};

struct Font {
    int face = -1;  // index into FontState::faces
    int size = 16;
    int thickness = 5;
    int type = 0;
    int edge = 0;
    int ascent = 0;
    int descent = 0;
};

// Everything that changes a glyph's pixels: the face, size, boldness, smoothing, edge and character.
struct GlyphKey {
    int face, size, thickness, aa, edge;
    uint32_t cp;
    bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        uint64_t h = k.cp;
        h = h * 1000003u ^ static_cast<uint64_t>(k.face);
        h = h * 1000003u ^ static_cast<uint64_t>(k.size);
        h = h * 1000003u ^ static_cast<uint64_t>(k.thickness * 64 + k.aa * 32 + k.edge);
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// Coverage bytes the glyph cache may hold before it starts over.
constexpr size_t kGlyphCacheBytes = size_t{96} << 20;

struct FontState {
    // Made at the first face: the game's fonts are drawn within its ceiling.
    std::unique_ptr<BoundedFontLibrary> library;
    std::vector<FaceFile> faces;
    std::map<std::string, int> faceByFile;  // "file\nindex" -> index into faces
    int fallbackFace = -2;                  // the Japanese face for missing characters; -2 not looked up
    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
    // The glyphs met last, by a cheap place of their key: a message asks for the same few
    // characters again every frame, and the map's own search costs more than the drawing's setup.
    struct Recent {
        GlyphKey key{};
        Glyph* glyph = nullptr;
    };
    std::array<Recent, 256> recent{};
    size_t glyphBytes = 0;
    std::map<int, Font> fonts;
    int nextHandle = 1;
    int defaultFont = -1;
    // The handle found last: a text asks for its font once per character and measure.
    int lastHandle = 0;  // 0 is never a handle
    Font* lastFont = nullptr;
    std::string defaultFace = "ＭＳ ゴシック";
    int defaultSize = 16, defaultThickness = 5, defaultType = FontTypeAntiAliased;
};
FontState g_Fonts;

bool InitLibraries() {
    if (!g_Fonts.library) g_Fonts.library = std::make_unique<BoundedFontLibrary>();
    return g_Fonts.library->library && FcInit() != 0;
}

// The installed fonts and the game's own, in `sets`; how many there are.
int FontSets(std::array<FcFontSet*, 2>& sets) {
    int count = 0;
    for (FcFontSet* set : {FcConfigGetFonts(nullptr, FcSetSystem), PrivateFontSet()})
        if (set) sets[count++] = set;
    return count;
}

// Whether a face is of a form the bounded library draws: TrueType or OpenType outlines, or strikes
// of grey or mono bitmaps, not of colour images alone.
bool IsDrawnForm(const FcPattern* font) {
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
    const std::string_view name = reinterpret_cast<const char*>(format);
    if (name != "TrueType" && name != "CFF" && name != "Windows FNT") return false;
    FcBool outline = FcFalse, colour = FcFalse;
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    FcPatternGetBool(font, FC_COLOR, 0, &colour);
    return outline || !colour;
}

// The best match for `pattern` among the faces drawn; nullptr when there is none.
FcPattern* MatchDrawnFace(FcPattern* pattern) {
    std::array<FcFontSet*, 2> sets{};
    const int count = FontSets(sets);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontSetMatch(nullptr, sets.data(), count, pattern, &result);
    if (!match || IsDrawnForm(match)) return match;
    // The best is of another form (a bitmap font of the X server, a colour emoji font): the
    // next best that is drawn.
    FcPatternDestroy(match);
    match = nullptr;
    FcFontSet* sorted = FcFontSetSort(nullptr, sets.data(), count, pattern, FcFalse, nullptr, &result);
    for (int i = 0; sorted && i < sorted->nfont && !match; ++i)
        if (IsDrawnForm(sorted->fonts[i])) match = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
    if (sorted) FcFontSetDestroy(sorted);
    return match;
}

// Finds a font file for the face name. Japanese faces are preferred where the name itself is not
// installed, so the usual Windows face names ("ＭＳ ゴシック", "Meiryo") land on an installed
// Japanese font, and an empty name gives the default Japanese face.
bool ResolveFace(const std::string& faceUtf8, std::string& file, int& index) {
    if (!InitLibraries()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!faceUtf8.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceUtf8.c_str()));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcPattern* match = MatchDrawnFace(pattern);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return ok;
}

// The opened face for a face name; each font file is parsed once. -1 when nothing can be opened.
int OpenFace(const std::string& faceUtf8) {
    std::string file;
    int index = 0;
    if (!ResolveFace(faceUtf8, file, index)) return -1;
    std::string key = file + "\n" + std::to_string(index);
    auto it = g_Fonts.faceByFile.find(key);
    if (it != g_Fonts.faceByFile.end()) return it->second;
    // A game's own font is read through the descriptor it was added with, never again by its name.
    std::shared_ptr<const FontFile> source = PrivateFontFile(file);
    if (!source) source = OpenFontFile(file, true);
    if (!source) return -1;
    FaceFile f;
    f.stream = std::make_unique<FontStream>();
    if (OpenStreamFace(g_Fonts.library->library, std::move(source), index, *f.stream, f.face) != 0) return -1;
    // A bitmap font of a code page has no Unicode map, and FreeType then selects none: its own
    // map is taken (its letters stand where Unicode has them).
    if (!f.face->charmap && f.face->num_charmaps > 0) FT_Set_Charmap(f.face, f.face->charmaps[0]);
    g_Fonts.faces.push_back(std::move(f));
    int id = static_cast<int>(g_Fonts.faces.size()) - 1;
    g_Fonts.faceByFile.emplace(key, id);
    return id;
}

// The strike of a face without outlines nearest to `size` pixels.
FT_Int NearestStrike(FT_Face face, int size) {
    FT_Int nearest = 0;
    for (FT_Int i = 1; i < face->num_fixed_sizes; ++i)
        if (std::abs(face->available_sizes[i].height - size) < std::abs(face->available_sizes[nearest].height - size))
            nearest = i;
    return nearest;
}

FT_Face SizedFace(int id, int size) {
    FaceFile& f = g_Fonts.faces[id];
    // What a glyph reads is bounded glyph by glyph: a face is read from for the whole game.
    AllowFontReads(*f.stream);
    if (f.pixelSize != size) {
        // A bitmap font draws its strike nearest to the size.
        const FT_Error error = FT_IS_SCALABLE(f.face) || f.face->num_fixed_sizes == 0
                                   ? FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size))
                                   : FT_Select_Size(f.face, NearestStrike(f.face, size));
        if (error != 0) return nullptr;
        f.pixelSize = size;
    }
    return f.face;
}

// The face that draws `cp` for a font: its own, or the Japanese face when its own lacks it.
int FaceForCharacter(int face, uint32_t cp) {
    if (cp < 128 || FT_Get_Char_Index(g_Fonts.faces[face].face, cp) != 0) return face;
    if (g_Fonts.fallbackFace == -2) g_Fonts.fallbackFace = OpenFace("");
    int fallback = g_Fonts.fallbackFace;
    if (fallback >= 0 && fallback != face && FT_Get_Char_Index(g_Fonts.faces[fallback].face, cp) != 0) return fallback;
    return face;
}

// Next code point of UTF-8 text; a broken sequence yields U+FFFD and skips one byte.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    auto b = static_cast<uint8_t>(s[i]);
    int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (n < 0 || i + n >= s.size()) {
        ++i;
        return n == 0 ? b : 0xFFFD;
    }
    uint32_t cp = n == 0 ? b : b & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        auto c = static_cast<uint8_t>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (c & 0x3F);
    }
    i += n + 1;
    return cp;
}

// The glyph mask grown by e pixels (the maximum over a square of 2e + 1), computed once per glyph.
void GrowEdge(Glyph& g, int e) {
    const int w = g.width + 2 * e, h = g.height + 2 * e;
    g.edgeCoverage.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            uint8_t v = g.coverage[static_cast<size_t>(y) * g.width + x];
            if (!v) continue;
            for (int oy = y; oy <= y + 2 * e; ++oy) {
                uint8_t* row = &g.edgeCoverage[static_cast<size_t>(oy) * w];
                for (int ox = x; ox <= x + 2 * e; ++ox) row[ox] = std::max(row[ox], v);
            }
        }
}

// What a glyph's bitmap may measure a side at a drawn size: a few times the size, since bold,
// wide and accented glyphs reach past the em, and never less than kLeastGlyphSide. A glyph past
// it (a strike far larger than the size, an outline scaled past reason) is refused before its
// bitmap is made: it draws nothing, and moves the text on by its advance as any glyph that
// cannot be drawn.
constexpr int kGlyphSideFactor = 4;
constexpr int kLeastGlyphSide = 256;
bool WithinGlyphBound(FT_Pos width, FT_Pos height, int size) {
    const FT_Pos bound = std::max(kGlyphSideFactor * size, kLeastGlyphSide);
    return width <= bound && height <= bound;
}

// Loads `cp` into the face's slot, hinted for antialiased or monochrome rendering, and takes its
// advance; false when the face cannot load it or its bitmap would be past the bound. An outline
// font is drawn from its outlines (its embedded bitmaps left aside), a font of strikes only from
// its bitmaps, whose size and kind are read before the bitmap itself: a strike of colour images
// is never unpacked.
bool LoadGlyphSlot(const Font& font, FT_Face face, uint32_t cp, bool aa, Glyph& g) {
    const FT_Int32 target = aa ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
    const bool outlines = FT_IS_SCALABLE(face);
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, target | (outlines ? FT_LOAD_NO_BITMAP : FT_LOAD_BITMAP_METRICS_ONLY)) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (!outlines && (slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA ||
                      !WithinGlyphBound(slot->bitmap.width, slot->bitmap.rows, font.size) ||
                      FT_Load_Glyph(face, index, target) != 0))
        return false;
    if (font.thickness > 6 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(font.size) * (font.thickness - 5) * 2);
    return true;
}

// Renders the loaded glyph; false when it cannot be, or when the box of its outline is past the
// bound.
bool RenderGlyphSlot(FT_Face face, bool aa, int size) {
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        auto pixels = [](FT_Pos from, FT_Pos to) { return ((to + 63) >> 6) - (from >> 6); };
        if (!WithinGlyphBound(pixels(box.xMin, box.xMax), pixels(box.yMin, box.yMax), size)) return false;
    }
    return FT_Render_Glyph(slot, aa ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
}

void RasteriseGlyph(const Font& font, uint32_t cp, Glyph& g) {
    const bool aa = font.type & FontTypeAntiAliased;
    FT_Face face = SizedFace(FaceForCharacter(font.face, cp), font.size);
    // A glyph that loads but cannot be drawn still moves the text on by its advance.
    if (!face || !LoadGlyphSlot(font, face, cp, aa, g) || !RenderGlyphSlot(face, aa, font.size)) return;
    FT_GlyphSlot slot = face->glyph;
    // Hinting can thin a stroke below a pixel, and the antialiased rendering then loses it (IPA
    // Gothic's underscore at most sizes); the monochrome rendering's dropout control keeps it.
    if (aa && (slot->bitmap.rows == 0 || slot->bitmap.width == 0) && slot->outline.n_points > 0 &&
        (!LoadGlyphSlot(font, face, cp, false, g) || !RenderGlyphSlot(face, false, font.size)))
        return;
    const FT_Bitmap& bm = slot->bitmap;
    // Coverage comes as one byte or one bit a pixel; a strike of colour or fewer grey levels
    // draws nothing.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[x];
            g.coverage[static_cast<size_t>(y) * g.width + x] = v;
        }
    }
    if (font.edge > 0) GrowEdge(g, font.edge);
}

Glyph& GetGlyph(const Font& font, uint32_t cp) {
    GlyphKey key{
        font.face, font.size, font.thickness > 6 ? font.thickness : 0, (font.type & FontTypeAntiAliased) ? 1 : 0,
        font.edge, cp};
    FontState::Recent& recent =
        g_Fonts.recent[(cp * 0x9E3779B1u ^ static_cast<uint32_t>(font.size + 64 * font.face)) % g_Fonts.recent.size()];
    if (recent.glyph && recent.key == key) return *recent.glyph;
    auto it = g_Fonts.glyphs.find(key);
    if (it == g_Fonts.glyphs.end()) {
        if (g_Fonts.glyphBytes > kGlyphCacheBytes) {
            g_Fonts.glyphs.clear();
            g_Fonts.recent.fill({});
            g_Fonts.glyphBytes = 0;
        }
        it = g_Fonts.glyphs.try_emplace(key).first;
        Glyph& g = it->second;
        RasteriseGlyph(font, cp, g);
        g_Fonts.glyphBytes += sizeof(Glyph) + g.coverage.size() + g.edgeCoverage.size();
    }
    recent = {key, &it->second};
    return it->second;
}

Font* FindFont(int handle) {
    if (handle == -1) {
        if (g_Fonts.defaultFont < 0 || !g_Fonts.fonts.count(g_Fonts.defaultFont))
            g_Fonts.defaultFont = CreateFontHandle(g_Fonts.defaultFace, g_Fonts.defaultSize, g_Fonts.defaultThickness,
                                                   g_Fonts.defaultType);
        handle = g_Fonts.defaultFont;
    }
    if (handle == g_Fonts.lastHandle) return g_Fonts.lastFont;
    auto it = g_Fonts.fonts.find(handle);
    if (it == g_Fonts.fonts.end()) return nullptr;
    g_Fonts.lastHandle = handle;
    g_Fonts.lastFont = &it->second;
    return g_Fonts.lastFont;
}

void ForgetLastFont() {
    g_Fonts.lastHandle = 0;
    g_Fonts.lastFont = nullptr;
}

int MeasureWidth(const Font& font, const std::string& text) {
    int width = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodePoint(text, i);
        if (cp < 32) continue;
        width += GetGlyph(font, cp).advance;
    }
    return width;
}
}  // namespace

void ResetFontState() {
    DeleteAllFontHandles();
    for (FaceFile& f : g_Fonts.faces) FT_Done_Face(f.face);
    if (g_Fonts.library) FcFini();  // fontconfig keeps its configuration until told to let go
    g_Fonts = FontState();
}

int CreateFontHandle(const std::string& faceUtf8, int size, int thickness, int type, int edgeSize) {
    if (size <= 0 || size > 1024) return -1;
    int faceId = OpenFace(faceUtf8);
    if (faceId < 0) return -1;
    FT_Face face = SizedFace(faceId, size);
    if (!face) return -1;
    Font font;
    font.face = faceId;
    font.size = size;
    font.thickness = std::clamp(thickness, 0, 9);
    font.type = type;
    font.edge = (type & FontTypeEdge) ? std::clamp(edgeSize < 0 ? 1 : edgeSize, 0, 16) : 0;
    // The line's top is the cell top: the ascent is scaled so that ascent + descent fill `size`.
    FT_Pos asc = face->size->metrics.ascender, desc = -face->size->metrics.descender;
    font.ascent = asc + desc > 0 ? static_cast<int>((asc * size + (asc + desc) / 2) / (asc + desc)) : size;
    font.descent = static_cast<int>(desc >> 6);
    int handle = g_Fonts.nextHandle++;
    g_Fonts.fonts.emplace(handle, font);
    return handle;
}

void DeleteFontHandle(int font) {
    if (!g_Fonts.fonts.erase(font)) return;
    ForgetLastFont();
    if (font == g_Fonts.defaultFont) g_Fonts.defaultFont = -1;
}

void DeleteAllFontHandles() {
    g_Fonts.fonts.clear();
    ForgetLastFont();
    g_Fonts.defaultFont = -1;
}

int CountFontHandles() { return static_cast<int>(g_Fonts.fonts.size()); }

size_t CountCachedGlyphs() { return g_Fonts.glyphs.size(); }

bool IsFontFaceInstalled(const std::string& faceUtf8) {
    if (faceUtf8.empty() || !InitLibraries()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    std::array<FcFontSet*, 2> sets{};
    FcFontSet* set = FcFontSetList(nullptr, sets.data(), FontSets(sets), pattern, objects);
    bool found = false;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcChar8* name = nullptr;
        for (int k = 0; !found && FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
            found = FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(faceUtf8.c_str())) == 0;
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

void SetDefaultFont(const std::string& faceUtf8, int size, int thickness, int type) {
    if (g_Fonts.defaultFont >= 0) DeleteFontHandle(g_Fonts.defaultFont);
    g_Fonts.defaultFace = faceUtf8;
    g_Fonts.defaultSize = size;
    g_Fonts.defaultThickness = thickness;
    g_Fonts.defaultType = type;
}

void SetDefaultFontSize(int size) {
    SetDefaultFont(g_Fonts.defaultFace, size, g_Fonts.defaultThickness, g_Fonts.defaultType);
}

int GetDefaultFontSize() { return g_Fonts.defaultSize; }

int GetFontSize(int handle) {
    Font* font = FindFont(handle);
    return font ? font->size : -1;
}

int GetStringWidth(const std::string& utf8, int handle) {
    Font* font = FindFont(handle);
    return font ? MeasureWidth(*font, utf8) : -1;
}

namespace {
// The a8 masks of one line of text: glyphs and (for edged fonts) the edge around them. Only the
// part inside `limit` (target pixels) is filled.
struct StringMasks {
    DrawRect box;
    pixman_image_t* glyphs = nullptr;
    pixman_image_t* edge = nullptr;
    StringMasks() = default;
    StringMasks(const StringMasks&) = delete;
    StringMasks& operator=(const StringMasks&) = delete;
    ~StringMasks() {
        if (glyphs) pixman_image_unref(glyphs);
        if (edge) pixman_image_unref(edge);
    }
};

// The line's full box with (x, y) as the top left of the line.
DrawRect StringBox(const Font& font, const std::string& utf8, int x, int y) {
    const int e = font.edge;
    int width = MeasureWidth(font, utf8);
    int lineHeight = std::max(font.size, font.ascent + font.descent);
    // Room for glyphs that reach past their advance or the line (italics, accents, bold).
    return DrawRect{x - e - font.size, y - e - font.size / 2, x + width + e + font.size,
                    y + lineHeight + e + font.size / 2};
}

// The box the line's glyphs and edge actually cover, with (x, y) as the top left of the line;
// empty when nothing is inked.
DrawRect InkBox(const Font& font, const std::string& utf8, int x, int y) {
    const int e = font.edge;
    DrawRect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    int pen = x;
    const int baseline = y + font.ascent;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp < 32) continue;
        const Glyph& g = GetGlyph(font, cp);
        if (g.width > 0 && g.height > 0) {
            box.x1 = std::min(box.x1, pen + g.left - e);
            box.y1 = std::min(box.y1, baseline - g.top - e);
            box.x2 = std::max(box.x2, pen + g.left + g.width + e);
            box.y2 = std::max(box.y2, baseline - g.top + g.height + e);
        }
        pen += g.advance;
    }
    return box;
}

// Lays cached coverage (w x h, its top left at (x, y) in mask pixels) into the mask by maximum.
void MaxInto(pixman_image_t* mask, int mw, int mh, const uint8_t* src, int w, int h, int x, int y) {
    auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(mask));
    const int stride = pixman_image_get_stride(mask);
    const int x0 = std::max(0, -x), x1 = std::min(w, mw - x);
    for (int gy = std::max(0, -y); gy < std::min(h, mh - y); ++gy) {
        uint8_t* row = bits + static_cast<ptrdiff_t>(y + gy) * stride + x;
        const uint8_t* in = src + static_cast<size_t>(gy) * w;
        for (int gx = x0; gx < x1; ++gx) row[gx] = std::max(row[gx], in[gx]);
    }
}

// `box` holds every pixel the line may touch; only its part inside `limit` is filled.
bool RenderString(const Font& font, const std::string& utf8, int x, int y, DrawRect box, DrawRect limit,
                  StringMasks& out) {
    const int e = font.edge;
    DrawRect vis{std::max(box.x1, limit.x1), std::max(box.y1, limit.y1), std::min(box.x2, limit.x2),
                 std::min(box.y2, limit.y2)};
    if (vis.Empty()) return false;
    box = DrawRect{std::max(box.x1, vis.x1 - e), std::max(box.y1, vis.y1 - e), std::min(box.x2, vis.x2 + e),
                   std::min(box.y2, vis.y2 + e)};
    out.box = box;
    out.glyphs = CreateCover(box);
    if (!out.glyphs) return false;
    if (e > 0) {
        out.edge = CreateCover(box);
        if (!out.edge) return false;
    }
    const int mw = box.x2 - box.x1, mh = box.y2 - box.y1;
    int pen = x;
    const int baseline = y + font.ascent;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp < 32) continue;
        const Glyph& g = GetGlyph(font, cp);
        const int gx = pen + g.left - box.x1, gy = baseline - g.top - box.y1;
        MaxInto(out.glyphs, mw, mh, g.coverage.data(), g.width, g.height, gx, gy);
        if (out.edge && !g.edgeCoverage.empty())
            MaxInto(out.edge, mw, mh, g.edgeCoverage.data(), g.width + 2 * e, g.height + 2 * e, gx - e, gy - e);
        pen += g.advance;
    }
    return true;
}

// The line as an image (edge under glyphs), for scaled and rotated drawing. Its top left lies
// at (-originX, -originY) from the line's top left. The caller frees the entry.
ImageEntry* StringImage(const Font& font, const std::string& utf8, uint32_t color, uint32_t edgeColor, int& originX,
                        int& originY) {
    DrawRect box = StringBox(font, utf8, 0, 0);
    StringMasks masks;
    if (!RenderString(font, utf8, 0, 0, box, box, masks)) return nullptr;
    const int w = box.x2 - box.x1, h = box.y2 - box.y1;
    if (w > kMaxImageSide || h > kMaxImageSide) return nullptr;
    ImageEntry* e = NewEntry(MakeStore(w, h, true, 0), 0, 0, w, h);
    if (!e) return nullptr;
    auto paint = [e](uint32_t rgb, pixman_image_t* mask) {
        pixman_color_t c{static_cast<uint16_t>(((rgb >> 16) & 255) * 257),
                         static_cast<uint16_t>(((rgb >> 8) & 255) * 257), static_cast<uint16_t>((rgb & 255) * 257),
                         0xFFFF};
        pixman_image_t* solid = pixman_image_create_solid_fill(&c);
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, e->view, 0, 0, 0, 0, 0, 0, e->width, e->height);
        pixman_image_unref(solid);
    };
    if (masks.edge) paint(edgeColor, masks.edge);
    paint(color, masks.glyphs);
    originX = -box.x1;
    originY = -box.y1;
    return e;
}
}  // namespace

namespace {
// The one glyph a text draws, or null when it draws none or several.
Glyph* LoneGlyph(const Font& font, const std::string& utf8) {
    Glyph* lone = nullptr;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp < 32) continue;
        if (lone) return nullptr;
        lone = &GetGlyph(font, cp);
    }
    return lone;
}

// A lone glyph drawn straight through its cached coverage: the same pixels as a mask of the
// line, without making one.
void DrawLoneGlyph(const Font& font, Glyph& g, int x, int y, uint32_t color, uint32_t edgeColor) {
    if (g.width <= 0 || g.height <= 0) return;
    const int e = font.edge;
    const int w = g.width + 2 * e, h = g.height + 2 * e;
    // The glyph's layer covers its edge's box too, as the line's mask does.
    if (!g.cover.get()) {
        g.cover.Make(g.coverage.data(), g.width, g.height, e, e, w, h);
        if (e > 0 && !g.edgeCoverage.empty()) g.edgeCover.Make(g.edgeCoverage.data(), w, h, 0, 0, w, h);
        g_Fonts.glyphBytes += g.cover.Bytes() + g.edgeCover.Bytes();
    }
    if (!g.cover.get()) return;
    const int x1 = x + g.left - e, y1 = y + font.ascent - g.top - e;
    DrawLayer layer;
    layer.solid = true;
    layer.box = DrawRect{x1, y1, x1 + w, y1 + h};
    if (g.edgeCover.get()) {
        layer.rgb = edgeColor & 0xFFFFFF;
        layer.cover = g.edgeCover.get();
        CompositeToTarget(layer);
    }
    layer.rgb = color & 0xFFFFFF;
    layer.cover = g.cover.get();
    CompositeToTarget(layer);
}
}  // namespace

int DrawString(int x, int y, const std::string& utf8, uint32_t color, int handle, uint32_t edgeColor) {
    Font* font = FindFont(handle);
    if (!font) return -1;
    if (FarAway(x) || FarAway(y)) return 0;
    // A message is drawn a character at a time.
    if (Glyph* lone = LoneGlyph(*font, utf8)) {
        DrawLoneGlyph(*font, *lone, x, y, color, edgeColor);
        return 0;
    }
    // The whole line goes into one mask, so a blended string touches each pixel once.
    StringMasks masks;
    if (!RenderString(*font, utf8, x, y, InkBox(*font, utf8, x, y), TargetClip(), masks)) return 0;
    DrawLayer layer;
    layer.solid = true;
    layer.box = masks.box;
    if (masks.edge) {
        layer.rgb = edgeColor & 0xFFFFFF;
        layer.cover = masks.edge;
        CompositeToTarget(layer);
    }
    layer.rgb = color & 0xFFFFFF;
    layer.cover = masks.glyphs;
    CompositeToTarget(layer);
    return 0;
}

int DrawStringScaled(double x, double y, double scaleX, double scaleY, const std::string& utf8, uint32_t color,
                     int handle, uint32_t edgeColor) {
    return DrawStringRotated(x, y, 0, 0, scaleX, scaleY, 0, utf8, color, handle, edgeColor);
}

int DrawStringRotated(double x, double y, double centerX, double centerY, double scaleX, double scaleY, double angle,
                      const std::string& utf8, uint32_t color, int handle, uint32_t edgeColor) {
    Font* font = FindFont(handle);
    if (!font) return -1;
    if (scaleX == 0 || scaleY == 0 || !std::isfinite(scaleX) || !std::isfinite(scaleY)) return 0;
    int originX = 0, originY = 0;
    ImageEntry* image = StringImage(*font, utf8, color, edgeColor, originX, originY);
    if (!image) return 0;
    int result = DrawEntryRotatedAt(*image, x + centerX, y + centerY, originX + centerX / scaleX,
                                    originY + centerY / scaleY, scaleX, scaleY, angle, true, false);
    FreeEntry(image);
    return result;
}

bool IsFontHandleValid(int handle) { return handle != -1 && FindFont(handle) != nullptr; }
