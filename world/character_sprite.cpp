/*
 * Keeps one character's images loaded and works out which cell to show, where and how opaque.
 * Update drives each frame: LoadGraphics compares the tile, name and kind last loaded with the
 * character's and reloads what differs, ChooseCell turns direction and pattern into a handle-list
 * entry, and position and alpha follow before Draw. Images live in the shared graphic cache and
 * the sprite keeps entry numbers. Sprite and character point at each other, so a moved sprite must
 * relink. A base or overlay that does not load sets failed, which ends later updates before
 * anything is drawn.
 */
#include "world/character_sprite.h"

#include <algorithm>
#include <cstdlib>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/tween.h"
#include "data/data_state.h"
#include "data/database.h"
#include "world/current_map.h"
#include "world/game_character.h"
#include "world/world_state.h"

namespace {

// The cache entry of a name loaded as columns x rows cells; -1 when it did not load (a failed
// name is no image, never entry 0 of another file).
int32_t LoadCells(const std::string& name, int columns, int rows, int& width, int& height) {
    width = height = 0;
    if (!LoadGraphicFile(columns, rows, 0, name, kMaxChipImagePixels)) return -1;
    const int32_t entry = g_GraphicCache.names.at(name);
    // Handle 0 is the whole image and the cells follow from 1, so this is the size of the full
    // sheet; callers divide it by their columns and rows.
    GetImageSize(g_GraphicCache.handles[static_cast<size_t>(entry)][0], width, height);
    return entry;
}

}  // namespace

int ChipPatternCount() {
    const int patterns = GameOption(7);
    return patterns < 1 ? 3 : patterns;
}

int ChipColumns(int kind, int patterns, bool eightDirections) {
    // With 3 patterns the kinds give 8 (kind 1), 12 (kind 2) and 6 columns, or 4, 6 and 3 without
    // eight directions.
    int columns = kind == 1 ? 2 * patterns + 2 : kind == 2 ? 4 * patterns : 2 * patterns;
    return eightDirections ? columns : columns / 2;
}

namespace {

// Row and column offset of a direction: diagonals use the right half of an eight-direction chip.
void DirectionRow(const ChipCellQuery& q, int halfColumns, int& row, int& offset) {
    const int d = q.direction;
    const bool diagonal = d == 1 || d == 3 || d == 7 || d == 9;
    if (!diagonal || !q.eightDirections) {
        // Keypad 2, 4, 6, 8 become rows 0 to 3. A diagonal on a four-direction chip also lands
        // here, and integer division picks its row: 1 and 3 give 0, 7 gives 2, 9 gives 3.
        row = (d - 2) / 2;
        offset = 0;
    } else {
        // Diagonals 1, 3, 7, 9 become rows 0 to 3 of the right half.
        row = d < 5 ? (d - 1) / 2 : (d - 3) / 2;
        offset = halfColumns;
    }
}

}  // namespace

int32_t ChipCell(const ChipCellQuery& q) {
    int row = 0, offset = 0;
    DirectionRow(q, q.columns / 2, row, offset);
    const int32_t start = row * q.columns + offset;
    switch (q.kind) {
        // Each direction has its standing cell first, then the walking patterns. With 4 columns,
        // direction 4 starts at 4: standing is entry 5, and moving with pattern 2 is entry 8, the
        // last of that row.
        case 1: return start + (q.moving ? q.pattern + 2 : 1);
        // The standing patterns come first and the moving ones a full set later. With 6 columns
        // and 3 patterns, direction 8, moving, pattern 1 is 18 + 3 + 1 + 1 = 23.
        case 2: return start + (q.moving ? q.patterns : 0) + q.pattern + 1;
        default: return start + q.pattern + 1;
    }
}

int32_t ShadowCell(const ChipCellQuery& q, int shadowColumns) {
    int row = 0, offset = 0;
    DirectionRow(q, shadowColumns / 2, row, offset);
    // Standing and moving share the same shadow cells, so the chip kind plays no part here.
    return row * shadowColumns + offset + q.pattern + 1;
}

CharacterSprite::CharacterSprite(Game_Character* c) : character(c) {
    // Linked before Update, which returns early while no map is loaded and would then leave the
    // character without its sprite.
    if (c) c->sprite = this;
    Update();
}

CharacterSprite::CharacterSprite(CharacterSprite&& other) noexcept { *this = std::move(other); }

CharacterSprite& CharacterSprite::operator=(CharacterSprite&& other) noexcept {
    if (this == &other) return *this;
    imageSet = other.imageSet, cell = other.cell, shadowCell = other.shadowCell;
    shadowImageSet = other.shadowImageSet, character = other.character;
    screenX = other.screenX, screenY = other.screenY, priority = other.priority, sortY = other.sortY;
    alpha = other.alpha, blend = other.blend, loadedTileGraphic = other.loadedTileGraphic;
    halfWidth = other.halfWidth, height = other.height;
    shadowHalfWidth = other.shadowHalfWidth, shadowHeight = other.shadowHeight;
    loadedName = std::move(other.loadedName), failed = other.failed;
    chipWidth = other.chipWidth, chipHeight = other.chipHeight, loadedKind = other.loadedKind;
    columns = other.columns, shadowColumns = other.shadowColumns;
    overlayImageSets = std::move(other.overlayImageSets), overlayNames = std::move(other.overlayNames);
    overlayHalfWidths = std::move(other.overlayHalfWidths), overlayHeights = std::move(other.overlayHeights);
    overlayCellWidths = std::move(other.overlayCellWidths), overlayCellHeights = std::move(other.overlayCellHeights);
    // The link is taken over only if it still names the moved sprite; a character already linked
    // to another sprite keeps that one.
    if (character && character->sprite == &other) character->sprite = this;
    // Without a character, the emptied sprite returns at once from Update and LoadGraphics.
    other.character = nullptr;
    return *this;
}

void CharacterSprite::LoadGraphics() {
    if (!character) return;
    bool reloaded = false;
    // Read before LoadBase, which overwrites loadedKind.
    const int32_t kindBefore = loadedKind;
    LoadBase(reloaded);
    if (failed) return;
    character->chipWidth = chipWidth;
    character->chipHeight = chipHeight;
    LoadShadow(reloaded);
    if (character->overlaysChanged == 0) return;
    // Another kind means another cell grid, so overlays with unchanged names must be cut again.
    // The emptied list differs in length from the character's, which makes LoadOverlays reload
    // them all.
    if (kindBefore != loadedKind) overlayNames.clear();
    LoadOverlays();
}

void CharacterSprite::LoadBase(bool& reloaded) {
    const Game_Character& c = *character;
    // A set reload flag forces the load even when tile, name and kind are unchanged.
    if (g_CoreState.runtime.eventGraphicsReload == 0 && loadedTileGraphic == c.tileGraphic &&
        loadedName == c.graphicName && loadedKind == c.chipKind)
        return;
    reloaded = true;
    loadedTileGraphic = c.tileGraphic;
    loadedName = c.graphicName;
    loadedKind = c.chipKind;
    int width = 0, height_ = 0;
    // A tile graphic takes precedence over a graphic name.
    if (c.tileGraphic >= 0) {
        const int tile = std::max(1, g_TileSize);
        const std::string& tileset = g_WorldState.currentMap.tilesetImageName;
        imageSet = LoadGraphicFile(tile, tile, 1, tileset, kMaxChipImagePixels) ? g_GraphicCache.names.at(tileset) : -1;
        if (imageSet == -1) {
            failed = 1;
            return;
        }
        // Tile numbers start at 0 and cell handles at 1: tile 10 is entry 11, which with 8 columns
        // is column 2 of row 1.
        cell = c.tileGraphic + 1;
        chipWidth = chipHeight = height = tile;
        halfWidth = tile / 2;
        columns = 8;
        return;
    }
    columns = ChipColumns(c.chipKind, ChipPatternCount(), c.eightDirChip != 0);
    // Having no name is not a failure: the image sets are cleared, failed stays as it is, and a
    // later name can still load.
    if (c.graphicName.empty()) {
        imageSet = shadowImageSet = -1;
        return;
    }
    // Kind -1 is a single picture, loaded as one cell instead of a grid with four direction rows.
    if (c.chipKind == -1) columns = 1;
    imageSet = LoadCells(c.graphicName, columns, c.chipKind == -1 ? 1 : 4, width, height_);
    if (imageSet == -1) {
        failed = 1;
        return;
    }
    // A 96 x 128 sheet with 6 columns gives cells of 16 x 32 and a half width of 8.
    chipWidth = c.chipKind == -1 ? width : width / columns;
    chipHeight = c.chipKind == -1 ? height_ : height_ / 4;
    halfWidth = chipWidth / 2;
    height = chipHeight;
}

void CharacterSprite::LoadShadow(bool baseReloaded) {
    Game_Character& c = *character;
    if (c.tileGraphic >= 0) {
        shadowImageSet = -1;
        c.loadedShadowIndex = -1;
        return;
    }
    const int number = c.shadowIndex.empty() ? 0 : c.shadowIndex[0];
    // The shadow is looked up again after a base reload, or when its number changes while the
    // character has a graphic name.
    if (!baseReloaded && (number == c.loadedShadowIndex || c.graphicName.empty())) return;
    // Stored before the early returns below, so a number that yields no shadow is not looked up
    // again until it changes or the base is reloaded.
    c.loadedShadowIndex = static_cast<int16_t>(number);
    // Shadow sheets have the plain grid of kind 0, whatever the chip's own kind.
    shadowColumns = ChipColumns(0, ChipPatternCount(), c.eightDirChip != 0);
    shadowImageSet = -1;
    if (number == 255 || GameOption(5) != 1) return;
    // A game without that row has no shadow: asking the database would report it every frame.
    if (number >= g_DataState.systemDatabase.CountRows(9)) return;
    const std::string name = g_DataState.systemDatabase.ReadString(9, number, 0);
    // A missing text field reads as the database's error text, which names no file.
    if (name.empty() || name == "<<ERROR>>") return;
    int width = 0, height_ = 0;
    // A shadow that does not load leaves -1 and zero sizes but does not set failed, so the
    // character is still drawn.
    shadowImageSet = LoadCells(name, shadowColumns, 4, width, height_);
    shadowHalfWidth = width / shadowColumns / 2;
    shadowHeight = height_ / 4;
}

void CharacterSprite::LoadOverlays() {
    Game_Character& c = *character;
    const size_t count = c.overlayGraphics.size();
    // A full load forgets the remembered names; otherwise just the slots whose name changed are
    // loaded.
    const bool full = g_CoreState.runtime.eventGraphicsReload != 0 || overlayNames.size() != count;
    if (full) overlayNames.assign(count, std::string());
    overlayImageSets.resize(count, -1);
    overlayHalfWidths.resize(count, 0), overlayHeights.resize(count, 0);
    overlayCellWidths.resize(count, 0), overlayCellHeights.resize(count, 0);
    const bool single = c.chipKind == -1;
    // The full sheet size is rebuilt from the cell size, because overlays are drawn with the
    // base's cell number and need the same grid.
    const int baseWidth = single ? chipWidth : columns * chipWidth, baseHeight = single ? chipHeight : 4 * chipHeight;
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = c.overlayGraphics[i];
        if (!full && overlayNames[i] == name) continue;
        overlayNames[i] = name;
        overlayImageSets[i] = -1;
        if (name.empty()) continue;
        int width = 0, height_ = 0;
        const int32_t entry = LoadCells(name, single ? 1 : columns, single ? 1 : 4, width, height_);
        if (entry == -1) {
            failed = 1;
            return;
        }
        if (width != baseWidth || height_ != baseHeight) {
            ShowErrorBox(
                true,
                FormatString(TranslateMessageUtf8(
                                 L"重ねキャラチップのサイズがベースと異なります！ > 横%d 縦%d (ベース %d x %d)"),
                             width, height_, baseWidth, baseHeight),
                DescribeExecutionPoint(), "");
            // The slot stays without an image and the other overlays still load. With its name
            // forgotten, it is tried again the next time the overlays are marked as changed.
            overlayNames[i].clear();
            continue;
        }
        overlayImageSets[i] = entry;
        overlayCellWidths[i] = single ? width : width / columns;
        overlayCellHeights[i] = single ? height_ : height_ / 4;
        overlayHalfWidths[i] = overlayCellWidths[i] / 2;
        overlayHeights[i] = overlayCellHeights[i];
    }
    // Reached only when no overlay failed to load; after a failure the mark stays set.
    c.overlaysChanged = 0;
}

void CharacterSprite::ChooseCell(bool moving) {
    const Game_Character& c = *character;
    // The tile's cell was set by LoadBase and does not depend on direction or pattern.
    if (c.tileGraphic >= 0) return;
    if (c.chipKind < 0) {
        cell = 1;
        return;
    }
    ChipCellQuery q;
    q.kind = c.chipKind;
    q.direction = c.direction;
    q.pattern = c.pattern;
    q.patterns = ChipPatternCount();
    q.columns = columns;
    q.eightDirections = c.eightDirChip != 0;
    q.moving = moving;
    shadowCell = ShadowCell(q, shadowColumns);
    cell = ChipCell(q);
    const std::vector<int>* cells = CachedGraphicHandles(imageSet);
    const size_t handles = cells ? cells->size() : 0;
    // Entry 0 is the whole image, so a forced cell must be at least 1 and within the list;
    // otherwise the computed cell stays. The shadow keeps its own cell.
    if (c.forcedCell >= 1 && static_cast<size_t>(c.forcedCell) < handles) cell = c.forcedCell;
}

bool CharacterSprite::IsInBush() const {
    const Game_Character& c = *character;
    const std::vector<int32_t>& flags = g_WorldState.currentMap.tileFlags;
    if (flags.empty()) return false;
    auto bushAt = [&](int32_t x, int32_t y, int layer) {
        // Tile numbers outside the flag table use its first or last entry. The empty check above
        // keeps the upper bound from falling below 0.
        const int32_t index = std::clamp<int32_t>(g_WorldState.currentMap.GetTile(x, y, layer), 0,
                                                  static_cast<int32_t>(flags.size()) - 1);
        return (flags[static_cast<size_t>(index)] & 0x40) != 0;
    };
    for (int layer = 2; layer >= 0; --layer) {
        // Both cells of the row below must have the flag on the same layer. Once a layer matches,
        // a jump or a height of 1 or more decides the answer without looking further.
        if (bushAt(c.x, c.y + 1, layer) && bushAt(c.x + 1, c.y + 1, layer)) return c.jumpFrames == 0 && c.height < 1;
    }
    return false;
}

SpriteColor CharacterColor(const Game_Character& c) {
    SpriteColor color;
    color.active = c.flashRemaining > 0 || c.blinkPeriod > 0;
    if (!color.active) return color;
    // Strengths are in thousandths: 30 of 60 flash frames left gives 500. The 64-bit products
    // leave room for the factor of 1000.
    const int64_t f = int64_t{std::max(0, c.flashRemaining)} * 1000 / std::max(1, c.flashFrames);
    const int64_t period = std::max(1, c.blinkPeriod);
    // With period 40 and phase 10 both modes give 750. Past the period they part: at phase 60 mode
    // 1 gives -500, the other 500, rising again.
    const int64_t g = c.blinkMode == 1 ? (int64_t{c.blinkPeriod} - c.blinkPhase) * 1000 / period
                                       : std::llabs(int64_t{c.blinkPhase} - c.blinkPeriod) * 1000 / period;
    for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        // A colour byte of 100 is neutral, so channels run from -100 to 155.
        const int64_t a = ((c.flashColor >> shift) & 255) - 100, b = ((c.blinkColor >> shift) & 255) - 100;
        const int64_t flashPercent = a * f / 1000, blinkPercent = b * g / 1000;  // whole percents
        // The flash is cut to a whole number before the blink is added: 25 percent gives 63, and a
        // blink of 15 percent adds 38.25, which ends as 101.
        const int64_t flash = static_cast<int64_t>(static_cast<double>(flashPercent) * 2.55);
        color.value[k] = static_cast<int>(static_cast<double>(flash) + static_cast<double>(blinkPercent) * 2.55);
    }
    return color;
}

void CharacterSprite::Update() {
    if (!character || g_WorldState.currentMap.mapId == -1) return;
    LoadGraphics();
    Game_Character& c = *character;
    c.sprite = this;
    if (failed) return;
    if (IsMaskScreenCreated()) SetMaskUse(c.useMask == 1);
    // This flag matters for kinds 1 and 2, which have separate standing cells; plain chips ignore
    // it.
    ChooseCell(c.offGrid || c.offGridPrev || c.offGridPrev2 || c.animMode == 1);
    screenX = c.ScreenX(true) + g_WorldState.currentMap.shakeOffsetX;
    screenY = c.ScreenY(true) + g_WorldState.currentMap.shakeOffsetY;
    sortY = c.ScreenSortY() + g_WorldState.currentMap.shakeOffsetY;
    priority = c.drawOnTop ? 999 : 0;
    // The soft mode value caps the opacity: 55 allows at most 200. The fade is added after the
    // cap.
    alpha = std::min<int>(c.opacity, 255 - g_SoftMode);
    alpha += TweenNow(c.opacityTarget, c.opacityStart, c.opacityRemaining, c.opacityFrames);
    blend = c.blendMode;
    // Below 0 is as invisible as 0.
    if (alpha <= 0) return;
    Draw(IsInBush());
}
