// The drawing half of a character sprite: zoom and cull, shadow, base and overlays, the bush
// band and the flash and blink colour pass.
#include <algorithm>
#include <array>
#include <span>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/character_sprite.h"
#include "world/current_map.h"
#include "world/game_character.h"
#include "world/screen_tone.h"
#include "world/world_state.h"

namespace {

// The kit's blend numbers: 0 none, 1 alpha, 2 additive, 3 subtractive, 4 multiply, 11 multiply
// with alpha. Other numbers leave the blend as it is.
void SetKitBlend(int kitMode, int param) {
    param = std::clamp(param, 0, 255);
    switch (kitMode) {
        case 0: SetDrawBlendMode(BlendMode::None, param); break;
        case 1: SetDrawBlendMode(BlendMode::Alpha, param); break;
        case 2: SetDrawBlendMode(BlendMode::Add, param); break;
        case 3: SetDrawBlendMode(BlendMode::Sub, param); break;
        case 4: SetDrawBlendMode(BlendMode::Mul, param); break;
        case 11: SetDrawBlendMode(BlendMode::MulAlpha, param); break;
        default: break;
    }
}

int HandleAt(int32_t entry, int32_t index) {
    const std::vector<int>* handles = CachedGraphicHandles(entry);
    // Whatever is missing, the list or the index, comes back as -1, so callers test for one value.
    if (!handles || index < 0 || static_cast<size_t>(index) >= handles->size()) return -1;
    return (*handles)[static_cast<size_t>(index)];
}

// One image drawn for the character: the base or an overlay.
struct SpriteImage {
    int32_t entry;
    int32_t halfWidth, height, cellWidth, cellHeight;
};

// Where this frame puts the character, zoom applied.
struct Placement {
    int64_t x, y;  // anchor
    int zoom;      // percent
    int scale;     // screen scale
    bool stretched;
    // Integer division drops fractions: 15 at 150 percent is 22.
    int64_t Zoomed(int64_t size) const { return size * zoom / 100; }
};

int64_t AwayFromCentre(int64_t value, int64_t centre, int zoom) {
    // The distance from the zoom centre grows with the zoom: 200 around centre 160 at 150 percent
    // becomes 220. At 100 percent the value is unchanged.
    return value + (value - centre) * (zoom - 100) / 100;
}

// The whole cell, at its place or stretched into the zoomed and scaled rectangle.
void DrawCell(const SpriteImage& image, int32_t cell, const Placement& at) {
    const int handle = HandleAt(image.entry, cell);
    if (handle == -1) return;
    if (!at.stretched) {
        // The anchor is the bottom centre, while images are placed by their top left corner.
        DrawImage(static_cast<int>(at.x - image.halfWidth), static_cast<int>(at.y - image.height), handle, true);
        return;
    }
    // Zoom applies to the sizes, as it already did to the anchor, and the screen scale multiplies
    // the finished edges.
    const int64_t hw = at.Zoomed(image.halfWidth), h = at.Zoomed(image.height), k = at.scale;
    DrawImageStretched(static_cast<int>((at.x - hw) * k), static_cast<int>((at.y - h) * k),
                       static_cast<int>((at.x + hw) * k), static_cast<int>(at.y * k), handle, true);
}

// The lowest half tile of the cell (lower) or the rows above it, for the bush effect.
void DrawBand(const SpriteImage& image, int32_t cell, int columns, bool lower, const Placement& at) {
    const int whole = HandleAt(image.entry, 0);
    if (whole == -1 || columns < 1 || cell < 1) return;
    // With 16-pixel tiles and a 32-pixel cell the band is 8: the lower part takes rows 24 to 31,
    // the upper part rows 0 to 23. The limit keeps the band inside a shorter cell.
    const int band = std::min(g_TileSize / 2, image.cellHeight);
    // Cell numbers start at 1, so entry 8 in 3 columns is column 1 of row 2.
    const int column = (cell - 1) % columns, row = (cell - 1) / columns;
    const int srcX = column * image.cellWidth;
    const int srcY = lower ? (row + 1) * image.cellHeight - band : row * image.cellHeight;
    const int rows = lower ? band : image.cellHeight - band;
    const int offsetY = lower ? image.cellHeight - band : 0;
    // A cell no taller than the band has no upper part to draw.
    if (rows <= 0 || image.cellWidth <= 0) return;
    if (!at.stretched) {
        DrawImageRect(static_cast<int>(at.x - image.halfWidth), static_cast<int>(at.y - image.height + offsetY), srcX,
                      srcY, image.cellWidth, rows, whole, true);
        return;
    }
    // The stretched draw takes a whole image, so the rows are first cut out as a temporary one. It
    // must be deleted after use, or every bush frame would leave handles behind.
    const int part = DeriveSubImage(whole, srcX, srcY, image.cellWidth, rows);
    if (part == -1) return;
    const int64_t k = at.scale, left = at.x - at.Zoomed(image.halfWidth);
    const int64_t top = at.y - at.Zoomed(image.height) + at.Zoomed(offsetY);
    DrawImageStretched(static_cast<int>(left * k), static_cast<int>(top * k),
                       static_cast<int>((at.x + at.Zoomed(image.halfWidth)) * k),
                       static_cast<int>((top + at.Zoomed(rows)) * k), part, true);
    DeleteImage(part);
}

void SetColorBrightness(const SpriteColor& color, int add) {
    // The two colour passes share this sum. An offset of 101 stays at 255 in the first pass, with
    // add 255, and contributes 101 in the additive second pass; an offset of -50 darkens the first
    // to 205.
    SetDrawBrightness(std::min(255, color.value[0] + add), std::min(255, color.value[1] + add),
                      std::min(255, color.value[2] + add));
}

}  // namespace

void CharacterSprite::Draw(bool bush) {
    const Game_Character& c = *character;
    // In a bush the lower band is drawn at a third of the alpha, 255 becoming 85.
    const int q = bush ? 3 : 1;
    // This blend stays set for the shadow as well as for the first pass over the images.
    switch (blend) {
        case 0:
            // Drawing without blending needs full alpha and no bush, since the bush always thins
            // the lower band.
            if (alpha >= 255 && !bush) SetKitBlend(0, 255);
            else SetKitBlend(1, alpha / q);
            break;
        case 1: SetKitBlend(2, alpha / q); break;
        case 2: SetKitBlend(3, alpha / q); break;
        case 3: SetKitBlend(11, alpha / q); break;
        default: break;
    }
    if (HandleAt(imageSet, cell) == -1) return;

    const CurrentMap& map = g_WorldState.currentMap;
    Placement at{};
    at.zoom = map.zoomPercent;
    at.scale = std::max(1, g_ScreenScale);
    at.stretched = at.scale != 1 || at.zoom != 100;
    at.x = AwayFromCentre(screenX, map.zoomCenterX, at.zoom);
    at.y = AwayFromCentre(screenY, map.zoomCenterY, at.zoom);
    int64_t sortKey = AwayFromCentre(sortY, map.zoomCenterY, at.zoom);
    const int64_t tile = g_TileSize, width = at.Zoomed(chipWidth), tall = at.Zoomed(chipHeight);
    // The cull uses zoomed positions before the vertical shift and screen scale. It leaves a
    // margin of one tile at the sides and bottom and four tiles above, where the sort position is
    // tested instead of the anchor.
    if (at.x + width < -tile || at.x - width > GameScreenWidth() + tile || sortKey < -4 * tile ||
        at.y - tall > GameScreenHeight() + tile)
        return;
    // Added after the zoom, so the zoom does not enlarge the shift.
    at.y += g_CoreState.systemState.characterYShift;
    sortKey += g_CoreState.systemState.characterYShift;

    if (shadowImageSet != -1 && GameOption(5) == 1) {
        const std::vector<int>* shadows = CachedGraphicHandles(shadowImageSet);
        const int32_t last = shadows ? static_cast<int32_t>(shadows->size()) - 1 : 0;
        // Entry 0 is the whole sheet, so at least one cell must follow it, and the shadow cell is
        // held within the cells that exist.
        const int handle = last >= 1 ? (*shadows)[static_cast<size_t>(std::clamp(shadowCell, 1, last))] : -1;
        const int64_t shw = at.Zoomed(shadowHalfWidth), sh = at.Zoomed(shadowHeight),
                      h = at.Zoomed(std::max(0, c.height));
        // The shadow shrinks as the character rises. At height 40 and half width 10, n is min(8,
        // 10) = 8 and m is min(5, 5) = 5: each side moves in by 8, top and bottom by 5. The limits
        // keep the width from closing entirely.
        const int64_t n = std::min(shw * 4 / 5, h / 4), m = std::min(shw / 2, h / 8), k = at.scale >= 2 ? at.scale : 1;
        if (handle != -1)
            DrawImageStretched(static_cast<int>((at.x - shw + n) * k), static_cast<int>((sortKey - sh + m) * k),
                               static_cast<int>((at.x + shw - n) * k), static_cast<int>((sortKey - m) * k), handle,
                               true);
    }

    // The base, then at most five overlays: no allocation per frame.
    std::array<SpriteImage, 6> slots{};
    size_t count = 0;
    // The base goes first so that the overlays are painted over it.
    slots[count++] = {imageSet, halfWidth, height, chipWidth, chipHeight};
    for (size_t i = 0; i < overlayImageSets.size() && count < slots.size(); ++i) {
        // An empty or refused overlay takes no slot, and the rest keep their order.
        if (overlayImageSets[i] == -1) continue;
        slots[count++] = {overlayImageSets[i], overlayHalfWidths[i], overlayHeights[i], overlayCellWidths[i],
                          overlayCellHeights[i]};
    }
    const std::span<const SpriteImage> images(slots.data(), count);
    const SpriteColor color = CharacterColor(c);
    if (color.active) SetColorBrightness(color, 255);
    if (!bush) {
        for (const SpriteImage& image : images) DrawCell(image, cell, at);
        if (color.active) {
            // Brightness in the first pass stops at 255, so lightening needs this second, additive
            // pass with the offset alone.
            SetKitBlend(2, 255);
            SetColorBrightness(color, 0);
            for (const SpriteImage& image : images) DrawCell(image, cell, at);
        }
    } else {
        for (const SpriteImage& image : images) DrawBand(image, cell, columns, true, at);
        // The upper part gets the undivided alpha. For blends 0 to 2 the kit number is one higher,
        // matching the modes chosen at the start.
        SetKitBlend(blend + 1, alpha);
        for (const SpriteImage& image : images) DrawBand(image, cell, columns, false, at);
        if (color.active) {
            SetKitBlend(2, 255);
            SetColorBrightness(color, 0);
            // The colour pass is split into the same two bands, because each has its own strength.
            for (const SpriteImage& image : images) DrawBand(image, cell, columns, true, at);
            SetKitBlend(2, alpha);
            for (const SpriteImage& image : images) DrawBand(image, cell, columns, false, at);
        }
    }
    // The draw brightness outlasts this call, so after a coloured sprite it is handed back to the
    // screen tone; without colour this method did not change it.
    if (color.active) DarkenByScreenTone(g_CoreState.systemState);
}
