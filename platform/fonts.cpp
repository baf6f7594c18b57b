// Font handles: faces found through fontconfig, glyphs rendered by FreeType into a8 masks and
// drawn through the compositor.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/graphics_internal.h"

namespace {
struct Glyph {
    int left = 0, top = 0, width = 0, height = 0;   // bitmap placement from the pen and baseline
    int advance = 0;
    std::vector<uint8_t> coverage;                   // width x height, 0-255
};

struct Font {
    FT_Face face = nullptr;
    int size = 16;
    int thickness = 5;
    int type = 0;
    int edge = 0;
    int ascent = 0;
    std::unordered_map<uint32_t, Glyph> glyphs;
};

struct FontState {
    FT_Library library = nullptr;
    std::map<int, Font> fonts;
    int nextHandle = 1;
    int defaultFont = -1;
    std::string defaultFace = "ＭＳ ゴシック";
    int defaultSize = 16, defaultThickness = 5, defaultType = FontTypeAntiAliased;
};
FontState g_Fonts;

bool InitLibraries() {
    if (!g_Fonts.library && FT_Init_FreeType(&g_Fonts.library) != 0) return false;
    return FcInit() != 0;
}

// Finds a font file for the face name. Japanese faces are preferred where the name itself is not
// installed, so the usual Windows face names land on an installed Japanese font.
bool ResolveFace(const std::string& faceUtf8, std::string& file, int& index) {
    if (!InitLibraries()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (!faceUtf8.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceUtf8.c_str()));
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcLangSetDestroy(langs);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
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

const Glyph& GetGlyph(Font& font, uint32_t cp) {
    auto it = font.glyphs.find(cp);
    if (it != font.glyphs.end()) return it->second;
    Glyph& g = font.glyphs[cp];
    const bool aa = font.type & FontTypeAntiAliased;
    if (FT_Load_Char(font.face, cp, FT_LOAD_NO_BITMAP | (aa ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO)) != 0)
        return g;
    FT_GlyphSlot slot = font.face->glyph;
    if (font.thickness > 6 && slot->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(font.size) * (font.thickness - 5) * 2);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, aa ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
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
    return g;
}

Font* FindFont(int handle) {
    if (handle == -1) {
        if (g_Fonts.defaultFont < 0 || !g_Fonts.fonts.count(g_Fonts.defaultFont))
            g_Fonts.defaultFont = CreateFontHandle(g_Fonts.defaultFace, g_Fonts.defaultSize, g_Fonts.defaultThickness,
                                                   g_Fonts.defaultType);
        handle = g_Fonts.defaultFont;
    }
    auto it = g_Fonts.fonts.find(handle);
    return it == g_Fonts.fonts.end() ? nullptr : &it->second;
}

int MeasureWidth(Font& font, const std::string& text) {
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
    if (g_Fonts.library) FT_Done_FreeType(g_Fonts.library);
    if (g_Fonts.library) FcFini();   // fontconfig keeps its configuration until told to let go
    g_Fonts = FontState();
}

int CreateFontHandle(const std::string& faceUtf8, int size, int thickness, int type, int edgeSize) {
    if (size <= 0 || size > 1024) return -1;
    std::string file;
    int index = 0;
    if (!ResolveFace(faceUtf8, file, index)) return -1;
    Font font;
    if (FT_New_Face(g_Fonts.library, file.c_str(), index, &font.face) != 0) return -1;
    if (FT_Set_Pixel_Sizes(font.face, 0, static_cast<FT_UInt>(size)) != 0) {
        FT_Done_Face(font.face);
        return -1;
    }
    font.size = size;
    font.thickness = std::clamp(thickness, 0, 9);
    font.type = type;
    font.edge = (type & FontTypeEdge) ? std::clamp(edgeSize < 0 ? 1 : edgeSize, 0, 16) : 0;
    // The line's top is the cell top: the ascent is scaled so that ascent + descent fill `size`.
    FT_Pos asc = font.face->size->metrics.ascender, desc = -font.face->size->metrics.descender;
    font.ascent = asc + desc > 0 ? static_cast<int>((asc * size + (asc + desc) / 2) / (asc + desc)) : size;
    int handle = g_Fonts.nextHandle++;
    g_Fonts.fonts.emplace(handle, std::move(font));
    return handle;
}

void DeleteFontHandle(int font) {
    auto it = g_Fonts.fonts.find(font);
    if (it == g_Fonts.fonts.end()) return;
    FT_Done_Face(it->second.face);
    g_Fonts.fonts.erase(it);
    if (font == g_Fonts.defaultFont) g_Fonts.defaultFont = -1;
}

void DeleteAllFontHandles() {
    for (auto& [handle, font] : g_Fonts.fonts) FT_Done_Face(font.face);
    g_Fonts.fonts.clear();
    g_Fonts.defaultFont = -1;
}

bool IsFontFaceInstalled(const std::string& faceUtf8) {
    if (faceUtf8.empty() || !InitLibraries()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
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
// part inside `limit` (target pixels) is rasterised.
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
DrawRect StringBox(Font& font, const std::string& utf8, int x, int y) {
    const int e = font.edge;
    int width = MeasureWidth(font, utf8);
    int lineHeight = std::max(font.size, font.ascent + static_cast<int>(-font.face->size->metrics.descender >> 6));
    // Room for glyphs that reach past their advance or the line (italics, accents, bold).
    return DrawRect{x - e - font.size, y - e - font.size / 2, x + width + e + font.size, y + lineHeight + e + font.size / 2};
}

bool RenderString(Font& font, const std::string& utf8, int x, int y, DrawRect limit, StringMasks& out) {
    const int e = font.edge;
    DrawRect box = StringBox(font, utf8, x, y);
    DrawRect vis{std::max(box.x1, limit.x1), std::max(box.y1, limit.y1), std::min(box.x2, limit.x2),
                 std::min(box.y2, limit.y2)};
    if (vis.Empty()) return false;
    // The edge reaches `e` pixels: glyph pixels just outside the visible part still count.
    box = DrawRect{std::max(box.x1, vis.x1 - e), std::max(box.y1, vis.y1 - e), std::min(box.x2, vis.x2 + e),
                   std::min(box.y2, vis.y2 + e)};
    out.box = box;
    out.glyphs = CreateCover(box);
    if (!out.glyphs) return false;
    auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(out.glyphs));
    const int stride = pixman_image_get_stride(out.glyphs);
    const int mw = box.x2 - box.x1, mh = box.y2 - box.y1;
    int pen = x;
    const int baseline = y + font.ascent;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = NextCodePoint(utf8, i);
        if (cp < 32) continue;
        const Glyph& g = GetGlyph(font, cp);
        for (int gy = 0; gy < g.height; ++gy) {
            int my = baseline - g.top + gy - box.y1;
            if (my < 0 || my >= mh) continue;
            for (int gx = 0; gx < g.width; ++gx) {
                int mx = pen + g.left + gx - box.x1;
                if (mx < 0 || mx >= mw) continue;
                uint8_t& m = bits[my * stride + mx];
                m = std::max(m, g.coverage[static_cast<size_t>(gy) * g.width + gx]);
            }
        }
        pen += g.advance;
    }
    if (e > 0) {
        // The edge is the glyph mask grown by `e` pixels.
        out.edge = CreateCover(box);
        if (!out.edge) return false;
        auto* eb = reinterpret_cast<uint8_t*>(pixman_image_get_data(out.edge));
        for (int my = 0; my < mh; ++my)
            for (int mx = 0; mx < mw; ++mx) {
                uint8_t v = bits[my * stride + mx];
                if (!v) continue;
                for (int oy = std::max(0, my - e); oy <= std::min(mh - 1, my + e); ++oy)
                    for (int ox = std::max(0, mx - e); ox <= std::min(mw - 1, mx + e); ++ox)
                        eb[oy * stride + ox] = std::max(eb[oy * stride + ox], v);
            }
    }
    return true;
}

// The line as an image (edge under glyphs), for scaled and rotated drawing. Its top left lies
// at (-originX, -originY) from the line's top left. The caller frees the entry.
ImageEntry* StringImage(Font& font, const std::string& utf8, uint32_t color, uint32_t edgeColor, int& originX,
                        int& originY) {
    DrawRect box = StringBox(font, utf8, 0, 0);
    StringMasks masks;
    if (!RenderString(font, utf8, 0, 0, box, masks)) return nullptr;
    const int w = box.x2 - box.x1, h = box.y2 - box.y1;
    if (w > kMaxImageSide || h > kMaxImageSide) return nullptr;
    ImageEntry* e = NewEntry(MakeStore(w, h, true, 0), 0, 0, w, h);
    if (!e) return nullptr;
    auto paint = [e](uint32_t rgb, pixman_image_t* mask) {
        pixman_color_t c{static_cast<uint16_t>(((rgb >> 16) & 255) * 257), static_cast<uint16_t>(((rgb >> 8) & 255) * 257),
                         static_cast<uint16_t>((rgb & 255) * 257), 0xFFFF};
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

int DrawString(int x, int y, const std::string& utf8, uint32_t color, int handle, uint32_t edgeColor) {
    Font* font = FindFont(handle);
    if (!font) return -1;
    if (FarAway(x) || FarAway(y)) return 0;
    // The whole line goes into one mask, so a blended string touches each pixel once.
    StringMasks masks;
    if (!RenderString(*font, utf8, x, y, TargetClip(), masks)) return 0;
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

bool IsFontHandleValid(int handle) { return handle != -1 && g_Fonts.fonts.count(handle) != 0; }
