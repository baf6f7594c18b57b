// Variable operation+ (code 124): reads a character property, a map-position query, a piece of
// game state or a picture property and combines it into a number variable.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/input.h"
#include "platform/system_memory.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/scene_request.h"
#include "core/string_utils.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/map_drawing.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "sound/playing_music.h"
#include "commands/command_handlers.h"

// process-wide: the test-play position error is shown once per run of the program.
uint8_t PositionErrorPending = 1;

namespace {

// An index past the end of the option list reads as 0, so callers such as AnimationPattern and
// TextLanguage need no length check of their own.
int Option(size_t i) { return i < g_GameInfo.Options.size() ? g_GameInfo.Options[i] : 0; }

// Remainder with a non-negative result for a positive span.
int Mod(int value, int span) { return span == 0 ? 0 : value % span; }

// The narrowing cast keeps the value only while both limits lie within int32_t, which holds for
// the limits Combine passes.
int32_t Clamp64(int64_t value, int64_t low, int64_t high) { return static_cast<int32_t>(std::clamp(value, low, high)); }

// Merges the old variable value v with the value s just read. Sums, differences and products are
// formed in 64 bits before clamping, so 1500000000 + 1000000000 gives 2000000000 instead of
// wrapping. Plain assignment is not clamped.
int32_t Combine(int op, int32_t v, int32_t s) {
    constexpr int64_t kLimit = 2000000000;
    switch (op) {
        case 0: return s;
        case 1: return Clamp64(int64_t{v} + s, -kLimit, kLimit);
        case 2: return Clamp64(int64_t{v} - s, -kLimit, kLimit);
        case 3: return Clamp64(int64_t{v} * s, -kLimit, kLimit);
        // 64 bits keep INT32_MIN / -1 from overflowing; the result is clamped like the others.
        case 4: return Clamp64(int64_t{v} / (s == 0 ? 1 : s), INT32_MIN, INT32_MAX);
        // A zero divisor counts as 1, so the remainder is 0 (and the division above returns v).
        // The sign follows v: -7 with 3 gives -1.
        case 5: return static_cast<int32_t>(int64_t{v} % (s == 0 ? 1 : s));
        case 6: return std::max(v, s);
        case 7: return std::min(v, s);
        // Absolute value of s; v is ignored. INT32_MIN has no positive counterpart in 32 bits, so
        // it becomes INT32_MAX.
        default: return s == INT32_MIN ? INT32_MAX : (s < 0 ? -s : s);
    }
}

// The map event behind a character, or null for the player and the followers.
Game_Event* AsMapEvent(Game_Character& c) {
    std::vector<Game_Event>& events = g_WorldState.currentMap.events;
    // Membership is decided by address: c must lie inside the event vector's storage. The cast
    // below is valid only because of this test, and the pointer goes stale if the vector
    // reallocates.
    if (events.empty() || &c < &events.front() || &c > &events.back()) return nullptr;
    return static_cast<Game_Event*>(&c);
}

// Old tile numbering of games before the renumbering.
int OldNumbering(int value) {
    // With the old numbering, 40 becomes 24, 16 to 31 have no counterpart and give -1, and 0 to 15
    // stay as they are.
    if (!g_GameInfo.OldVariableChipNumbering()) return value;
    if (value >= 32) return value - 16;
    if (value >= 16) return -1;
    return value;
}

int MapColumns() { return g_WorldState.currentMap.mapData.layers[0].Width(); }
int MapRows() { return g_WorldState.currentMap.mapData.layers[0].Height(); }

// Tile numbers outside the tag table, negative ones included, give tag 0.
int TagOf(int tile) {
    const std::vector<uint8_t>& tags = g_WorldState.currentMap.tileTags;
    return tile >= 0 && tile < static_cast<int>(tags.size()) ? tags[static_cast<size_t>(tile)] : 0;
}

int AnimationPattern(Game_Character& c) {
    Game_Event* event = AsMapEvent(c);
    // An event without an active page reports 0 before its chip kind is looked at; the player and
    // followers skip this test because AsMapEvent gives null for them.
    if (event != nullptr && event->activePage < 0) return 0;
    bool moving = c.offGrid != 0 || c.offGridPrev != 0 || c.offGridPrev2 != 0;
    switch (c.chipKind) {
        case -1: return 0;
        case 1: return moving ? c.pattern + 1 : 0;
        case 2: return moving ? c.pattern + Option(7) : c.pattern;
        default: return c.pattern;
    }
}

int IsMoving(Game_Character& c) {
    Game_Event* event = AsMapEvent(c);
    if (event != nullptr && event->activePage < 0) return 0;
    // The player is judged from the stored off-grid flags plus the current and previous pixel
    // counts. Other characters go through UpdateOffGridFlag and the current counts only.
    if (&c == &g_WorldState.player) {
        bool flags = c.offGrid != 0 || c.offGridPrev != 0 || c.offGridPrev2 != 0;
        bool counters = c.lastPixelDoneX != 0 || c.lastPixelDoneY != 0 || c.prevPixelDoneX != 0 ||
                        c.prevPixelDoneY != 0;
        return flags || counters ? 1 : 0;
    }
    return c.UpdateOffGridFlag() || c.lastPixelDoneX != 0 || c.lastPixelDoneY != 0 ? 1 : 0;
}

int CharacterProperty(EventInterpreter& context, const EventCommand& command) {
    int32_t number = context.ReadValue(CommandArg(command, 3));
    Game_Character* found = context.ResolveCharacter(number);
    if (found == nullptr) return -1;
    Game_Character& c = *found;
    Game_Event* event = AsMapEvent(c);
    const int p = CommandArg(command, 4);
    // From data version 3.21 an erased event answers -1 for these four properties. The test must
    // come before the switch, whose cases would otherwise report page, trigger, pattern or
    // graphic.
    if (g_GameInfo.DataVersion() >= kDataVersion3_21 && event != nullptr && c.erased != 0 &&
        (p == 12 || p == 13 || p == 16 || p == 20)) {
        return -1;
    }
    const int w = g_WorldState.currentMap.GetWidth();
    const int h = g_WorldState.currentMap.GetHeight();
    const int t = g_TileSize;
    switch (p) {
        // Positions are stored in half tiles, so halving gives tiles. Adding the map width first
        // wraps a position just off the left edge: with w = 20, x = -2 gives -1 + 20 = 19, and x =
        // 43 gives 41 % 20 = 1.
        case 0: return Mod(c.x / 2 + w, w);
        case 1: return Mod(c.y / 2 + h, h);
        case 2: return Mod(c.x + 2 * w, 2 * w);
        case 3: return Mod(c.y + 2 * h, 2 * h);
        case 4: return c.height;
        case 5: return c.direction;
        case 6: return c.ScreenX(g_WorldState.currentMap.loopHorizontal);
        case 7: return c.ScreenY(g_WorldState.currentMap.loopVertical);
        case 8: return c.shadowIndex.empty() ? -1 : c.shadowIndex[0];
        case 9: return g_WorldState.currentMap.GetTileTag(c.x, c.y);
        case 10: return c.id;
        case 11: {
            int px = Mod(c.ScreenX(true), w * t);
            int py = Mod(c.ScreenY(true), h * t);
            int scale = g_ScreenScale > 0 ? g_ScreenScale : 1;
            // The screen size is divided by the scale to match the character's pixel position. The
            // margin is one tile, but two at the bottom: height 480, scale 2 and 16-pixel tiles
            // accept py from -15 to 271.
            return -t < px && px < g_ScreenWidth / scale + t && -t < py && py < g_ScreenHeight / scale + 2 * t ? 1 : 0;
        }
        case 12:
            if (event == nullptr) return 0;
            // Refresh has to run before appliedPage is read, so that the answer reflects its
            // outcome. The page index is zero-based, hence the + 1.
            event->Refresh(1);
            return event->appliedPage + 1;
        case 13:
            if (event == nullptr) return 0;
            // Before data version 2.30 an event with no active page still reports its trigger;
            // from then on it reports -1.
            return event->activePage == -1 && g_GameInfo.DataVersion() >= kDataVersion2_30 ? -1 : event->trigger;
        case 14:
        case 15: {
            if (event == nullptr || event->activePage < 0) return 0;
            const std::vector<EventPage>& pages = event->definition.pages;
            if (event->activePage >= static_cast<int>(pages.size())) return 0;
            const ExtraBytes& bytes = pages[static_cast<size_t>(event->activePage)].extraBytes;
            // Property 14 reads byte 1 and property 15 byte 2. A page with fewer than three extra
            // bytes gives 0 for both.
            return bytes.size() < 3 ? 0 : bytes[p == 14 ? 1 : 2];
        }
        case 16: return AnimationPattern(c);
        case 17: return IsMoving(c);
        case 18:
        case 19:
        case 20: {
            if (c.sprite == nullptr) return 0;
            CharacterSprite& sprite = *c.sprite;
            // The graphic is loaded first because columns and loadedTileGraphic are read right
            // after. A negative loadedTileGraphic means a character chip; a tile graphic counts as
            // one column and one row.
            sprite.LoadGraphics();
            const bool chip = sprite.loadedTileGraphic < 0;
            if (p == 18) return chip ? sprite.columns : 1;
            if (p == 19) return chip ? 4 : 1;
            return sprite.loadedTileGraphic + 1;
        }
        case 21: return c.sprite == nullptr ? 0 : c.pixelOffsetX;
        case 22: return c.sprite == nullptr ? 0 : c.pixelOffsetY;
        default: return 0;
    }
}

bool IsAutotile(int value) { return value >= 1 && value <= 31; }

// Packs five scattered flag bits into one number: bits 4, 8, 9, 6 and 7 become 1, 2, 4, 8 and 16.
// Flags 0x50 (bits 4 and 6) give 1 + 8 = 9. A tile outside the flag table gives -1.
int TileFlagsOf(int layer, int x, int y) {
    int k = g_WorldState.currentMap.GetTile(x, y, layer);
    const std::vector<int32_t>& flags = g_WorldState.currentMap.tileset.tileFlags;
    if (k < 0 || k >= static_cast<int>(flags.size())) return -1;
    uint32_t f = static_cast<uint32_t>(flags[static_cast<size_t>(k)]);
    auto bit = [f](int n) { return static_cast<int>((f >> n) & 1u); };
    return bit(4) + 2 * bit(8) + 4 * bit(9) + 8 * bit(6) + 16 * bit(7);
}

// Returns 1 for blocked, the reverse of the passability calls it makes. x and y are half tiles or
// whole tiles depending on halfTiles.
uint8_t Blocked(bool halfTiles, int x, int y) {
    if (halfTiles) return g_WorldState.currentMap.IsCellPassable(x, y) == 1 ? 0 : 1;
    // With this option a whole tile is open only if two half-tile rows are: for y = 5, rows 10 and
    // 9 must both pass.
    if (Option(9) == 1) {
        bool open = g_WorldState.currentMap.IsPassable(2 * x, 2 * y, 0, 0, 1) == 1 &&
                    g_WorldState.currentMap.IsPassable(2 * x, 2 * y - 1, 0, 0, 1) == 1;
        return open ? 0 : 1;
    }
    return g_WorldState.currentMap.IsPassable(2 * x, 2 * y, 0, 0, 0) == 1 ? 0 : 1;
}

int MapPosition(EventInterpreter& context, const EventCommand& command, int32_t options) {
    const int x = context.ReadValue(CommandArg(command, 3));
    const int y = context.ReadValue(CommandArg(command, 4));
    const int sub = (options >> 16) & 0xff;
    const bool halfTiles = (options & 0x20) != 0;
    const int m = halfTiles ? 2 : 1;
    // This check only reports; the query carries on with the position as given. The pending flag
    // is cleared on the first outside position even when the data version is too old for the box
    // to appear.
    if (g_IsTestPlay == 1 && PositionErrorPending == 1 && (g_StartOptionFlags & 1) == 0) {
        // Limits double for half-tile queries: a map 20 columns wide accepts x from 0 to 39, and
        // the message prints 39 as the limit.
        bool inside = x >= 0 && x < m * MapColumns() && y >= 0 && y < m * MapRows();
        if (!inside) {
            if (g_GameInfo.DataVersion() >= kDataVersion2_30) {
                std::string detail =
                    FormatString(TranslateMessageUtf8(L"指定した位置 X %d Y %d  （マップ限界 X %d  Y %d）"), x, y,
                                 m * MapColumns() - 1, m * MapRows() - 1);
                ShowErrorBox(
                    true,
                    TranslateMessageUtf8(
                        L"【変数操作+】ﾃｽﾄﾌﾟﾚｲ専用ｴﾗｰ：指定した「位置」は画面外です (動作は可、このｴﾗｰは1度だけ表示されます)"),
                    detail, DescribeExecutionPoint());
            }
            PositionErrorPending = 0;
        }
    }
    // cx and cy are half-tile coordinates, the unit GetTile takes, so tile 3 becomes 6.
    const int cx = halfTiles ? x : 2 * x;
    const int cy = halfTiles ? y : 2 * y;
    CurrentMap& map = g_WorldState.currentMap;
    // Looks from layer 2 down to layer 0 and takes the first nonzero tile; 0 counts as empty.
    auto topLayer = [&]() {
        int value = map.GetTile(cx, cy, 2);
        if (value == 0) value = map.GetTile(cx, cy, 1);
        if (value == 0) value = map.GetTile(cx, cy, 0);
        return value;
    };
    switch (sub) {
        case 0:
            if (!halfTiles) return map.GetTileTag(2 * x, 2 * y);
            // These data versions use the map's own tag lookup for half-tile queries. Others
            // search the layers from the top for the first nonzero tag, and layer 0 is returned
            // even when its tag is 0.
            if (g_GameInfo.DataVersion() >= kDataVersion2_03 && g_GameInfo.DataVersion() <= kDataVersion3_17)
                return map.GetTileTag(x, y);
            for (int layer = 2; layer >= 0; --layer) {
                int tag = TagOf(map.GetTile(x, y, layer));
                if (tag != 0 || layer == 0) return tag;
            }
            return 0;
        case 1:
            for (const Game_Event& event : map.events) {
                // Events whose eraseFrames is not -1 are passed over. When several events share
                // the cell, the first in list order is reported.
                if (event.eraseFrames != -1) continue;
                bool here = halfTiles ? event.x == x && event.y == y : event.x / 2 == x && event.y / 2 == y;
                if (here) return event.id;
            }
            return -1;
        case 2: return Blocked(halfTiles, x, y);
        // Also counts as blocked when the cell passes but IsCellFreeOfEvents does not return 1.
        case 3: return Blocked(halfTiles, x, y) != 0 || IsCellFreeOfEvents(cx, cy) != 1 ? 1 : 0;
        case 4: return OldNumbering(topLayer());
        case 5:
        case 6:
        case 7: return OldNumbering(map.GetTile(cx, cy, sub - 5));
        case 8:
        case 9:
        case 10: {
            int layer = sub - 8;
            if (halfTiles) return TagOf(map.GetTile(x, y, layer));
            // A whole tile takes the larger tag of the two cells in its lower half: tile (3, 4)
            // reads cells (6, 9) and (7, 9).
            return std::max(TagOf(map.GetTile(2 * x, 2 * y + 1, layer)),
                            TagOf(map.GetTile(2 * x + 1, 2 * y + 1, layer)));
        }
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
        case 16: {
            int layer = 2;
            int value = map.GetTile(cx, cy, 2);
            // Searches downward for a value from 1 to 31. layer and value must change together,
            // because both are handed to the renderer below.
            if (!IsAutotile(value)) {
                layer = 1;
                value = map.GetTile(cx, cy, 1);
                if (!IsAutotile(value)) {
                    layer = 0;
                    value = map.GetTile(cx, cy, 0);
                }
            }
            if (g_LastDrawingRenderer == nullptr || !IsAutotile(value)) return -1;
            // The renderer reads half-tile positions: a query in tiles asks about the same cell.
            int info = g_LastDrawingRenderer->GetTileInfo(sub - 11, value, cx, cy, layer, halfTiles ? 1 : 0);
            // Only query 16 passes its result through OldNumbering; the other five return the
            // renderer's answer unchanged.
            return sub == 16 ? OldNumbering(info) : info;
        }
        case 17:
        case 18:
        case 19: return TileFlagsOf(sub - 17, cx, cy);
        default: return 0;
    }
}

// Converts the mouse to map pixels by adding the view position, wraps it at the map edges, then
// tests it against each event's tile. The view and event positions are stored in quarter pixels,
// hence the divisions by 4. Where events overlap, the lowest id wins.
int EventUnderMouse() {
    if (g_WorldState.currentMap.events.empty()) return -1;
    const int t = g_TileSize;
    const int spanX = g_WorldState.currentMap.GetWidth() * t;
    const int spanY = g_WorldState.currentMap.GetHeight() * t;
    int mx = Mod(g_WorldState.currentMap.viewX / 4 + g_CoreState.inputState.mouseX + spanX, spanX);
    int my = Mod(g_WorldState.currentMap.viewY / 4 + g_CoreState.inputState.mouseY + spanY, spanY);
    int best = -1;
    bool found = false;
    for (const Game_Event& event : g_WorldState.currentMap.events) {
        // Unless tall is 1, only the lower half of the tile reacts: with 32-pixel tiles, dy must
        // be 16 to 31.
        int top = event.tall == 1 ? 0 : t / 2;
        int dx = mx - event.realX / 4;
        int dy = my - event.realY / 4;
        if (dx >= 0 && dx < t && dy >= top && dy < t && (!found || event.id < best)) {
            best = event.id;
            found = true;
        }
    }
    return found ? best : -1;
}

// Follows the first child at each level down to the interpreter with no children. The reference
// points into that tree, so it must not be kept once the children change.
const EventInterpreter& InnermostMainContext() {
    const EventInterpreter* context = &g_InterpreterState.mainInterpreter;
    while (!context->children.empty()) context = &context->children.front();
    return *context;
}

int MouseButton(uint8_t pressed, uint8_t held) { return pressed != 0 ? 2 : held != 0 ? 1 : 0; }

// Scans the Linux process status file word by word for VmRSS, given in KiB, so 20480 yields 20.
// Non-matching lines are skipped to their end, with key reused as scratch space. If the file
// cannot be read the result is 0.
int WorkingSetMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long long kib = 0;
            status >> kib;
            return static_cast<int>(kib / 1024);
        }
        std::getline(status, key);
    }
    return 0;
}

int TextLanguage() {
    static const int kTable[10] = {1, 1, 6, 5, 4, 2, 3, 0, 0, 0};
    // The option is narrowed to a signed byte and only its last two digits count: 102 becomes 2,
    // which the table maps to 6. Negative codes fall back to the first entry.
    int code = static_cast<int8_t>(Option(17)) % 100;
    // Codes outside the table read as the first entry.
    return code >= 0 && code < 10 ? kTable[code] : kTable[0];
}

int OtherValue(EventInterpreter& context, int sub) {
    const InputStateRecord& in = g_CoreState.inputState;
    switch (sub) {
        case 0:
            // While a transfer is pending, its destination map is reported instead of the map
            // still loaded.
            return context.Request().transfer.pending != 0 ? context.Request().transfer.map
                                                           : g_WorldState.currentMap.mapId;
        case 1:
            // A track index at or beyond the start of the spare sound range is reported as -1.
            return g_CoreState.systemState.currentBgm < g_CoreState.runtime.spareSound.start[0]
                       ? g_CoreState.systemState.currentBgm
                       : -1;
        case 2:
            return g_CoreState.systemState.currentBgs < g_CoreState.runtime.spareSound.start[1]
                       ? g_CoreState.systemState.currentBgs
                       : -1;
        case 3: return ReadSoundTime(0, false);
        case 4: return ReadSoundTime(1, false);
        case 5: return ReadSoundTime(0, true);
        case 6: return ReadSoundTime(1, true);
        case 7: return MouseButton(in.mouseLeftPressed, in.mouseLeftHeld);
        case 8: return MouseButton(in.mouseRightPressed, in.mouseRightHeld);
        case 9: return MouseButton(in.mouseMiddlePressed, in.mouseMiddleHeld);
        case 10: return in.wheel;
        case 11: return in.mouseDX;
        case 12: return in.mouseDY;
        case 13: return EventUnderMouse();
        case 14: return context.eventId;
        case 15: return g_WorldState.currentMap.GetWidth();
        case 16: return g_WorldState.currentMap.GetHeight();
        case 17: return context.commonId;
        case 18:
        case 19: {
            // Both queries follow the main interpreter, not the one running this command, and give
            // -1 when it has no command list.
            if (g_InterpreterState.mainInterpreter.list == nullptr) return -1;
            const EventInterpreter& inner = InnermostMainContext();
            // Common events are shifted by 500000 to keep them apart from map events: common event
            // 7 reads as 500007.
            if (sub == 18) return inner.commonId != -1 ? inner.commonId + 500000 : inner.eventId;
            return inner.eventId == -1 && inner.commonId == -1 ? -1 : inner.line;
        }
        case 20: return in.mouseX;
        case 21: return in.mouseY;
        case 22: return WorkingSetMiB();
        case 23: return static_cast<int>(AvailablePhysicalMemory() / 1048576);
        case 24: return TextLanguage();
        case 25: return g_WorldState.currentMap.mapData.settings.settingValue;
        case 26: return static_cast<int>(g_WorldState.currentMap.events.size());
        case 27: {
            int type = GetPadType(0);
            if (type < 0) return -1;
            return type == kPadXbox360 || type == kPadXboxOne ? 1 : 0;
        }
        default: return 0;
    }
}

int PictureProperty(EventInterpreter& context, const EventCommand& command) {
    const int n = context.ReadValue(CommandArg(command, 3));
    const int property = CommandArg(command, 4);
    PictureRecords& pictures = g_ScreenState.pictureList.pictures;
    size_t i = static_cast<size_t>(FindPicturePosition(n));
    // The position found may belong to another picture, so the number stored there is compared
    // before its record is used.
    if (!pictures.empty() && pictures[std::min(i, pictures.size() - 1)].number == n) {
        return pictures[i].GetProperty(property);
    }
    // For a picture that does not exist, property 9 answers 0 while the others answer -1.
    return property == 9 ? 0 : -1;
}

}  // namespace

uint8_t CmdVariableOperationPlus(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    // One word holds several settings: bit 0 limits the result, 0x10 makes the target indirect,
    // 0x20 selects half tiles, bits 8-11 hold the operator, 12-15 the source and 16-23 the
    // position query. 0x52120 adds the layer 0 tile at a half-tile position.
    const int32_t options = CommandArg(command, 2);
    int32_t destination = CommandArg(command, 1);
    int32_t v = context.ReadValue(destination);
    if ((options & 0x10) != 0) {
        // Indirect target: the variable's value names the real destination. Values below 1000000
        // are plain variable numbers, so 5 becomes 2000005; larger ones are already full
        // references. v is then read again, so the operator works on the new target.
        destination = v < 1000000 ? v + 2000000 : v;
        v = context.ReadValue(destination);
    }
    int32_t s = 0;
    switch ((options >> 12) & 0xf) {
        case 1: s = CharacterProperty(context, command); break;
        case 2: s = MapPosition(context, command, options); break;
        case 3: s = OtherValue(context, CommandArg(command, 3)); break;
        case 4: s = PictureProperty(context, command); break;
        // An unknown source leaves the variable and the page refresh request untouched.
        default: return kCommandContinue;
    }
    g_WorldState.currentMap.refreshPages = 1;
    const int op = (options >> 8) & 0xf;
    // Combine treats every operator it does not list as absolute value, so anything above 8 must
    // stop here. The page refresh has already been requested by then.
    if (op > 8) return kCommandContinue;
    int32_t result = Combine(op, v, s);
    // This optional six-digit limit comes after Combine's own: 1500000 is stored as 999999.
    if ((options & 0x1) != 0) result = std::clamp(result, -999999, 999999);
    context.SetVariable(destination, result);
    return kCommandContinue;
}
