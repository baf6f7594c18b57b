// Scroll the screen (281) and effects (290): pictures, characters, character zoom, screen mask.
#include <algorithm>
#include <cstdint>
#include <string>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/tween.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/picture_watch.h"
#include "interpreter/text_codes.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/map_drawing.h"
#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_mask.h"
#include "commands/command_handlers.h"

namespace {

// The fallback to 1 keeps the divisions in CmdScrollScreen from dividing by zero.
int Scale() { return g_ScreenScale > 0 ? g_ScreenScale : 1; }

// Bounds a scroll target on an axis that does not loop.
int BoundTarget(int target, int mapTiles, int gameSize) {
    // View positions count four units to an unscaled pixel. With 40 tiles of 16 pixels and a game
    // width of 320, the furthest position is 4 * (640 - 320) = 1280, and a target of 1500 is cut
    // to that.
    int maximum = 4 * (mapTiles * g_TileSize - gameSize);
    int smaller = std::min(target, maximum);
    // A map smaller than the screen makes the maximum negative; the view then stays at 0.
    return smaller < 0 ? 0 : smaller;
}

int FlashColor(EventInterpreter& context, const EventCommand& command) {
    int word = 0;
    for (size_t i = 5; i <= 7; ++i) {
        // Each part is held to -100..100 and moved to 0..200 so that it fits a byte without a
        // sign. Parts of 0, 50 and -200 become 100, 150 and 0, packed as 6592000.
        int percent = std::clamp(context.ReadValue(CommandArg(command, i)), -100, 100) + 100;
        word = word * 256 + percent;
    }
    return word;
}

// The character's map event, or null for the player and the followers.
Game_Event* AsMapEvent(Game_Character* c) {
    // The test is by address: events lie side by side in the vector, while the player and
    // followers are stored elsewhere. The check for an empty list must come first because front
    // and back need an element. The cast below is valid only for a pointer inside this range.
    std::vector<Game_Event>& events = g_WorldState.currentMap.events;
    if (events.empty() || c < &events.front() || c > &events.back()) return nullptr;
    return static_cast<Game_Event*>(c);
}

void CharacterEffect(EventInterpreter& context, const EventCommand& command, int kind) {
    Game_Character* c = context.ResolveCharacter(CommandArg(command, 3));
    if (c == nullptr) return;
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    // Argument 2 is the duration, read for every kind, including those that do not use it.
    const int t = value(2);
    switch (kind) {
        case 0:
            c->flashColor = FlashColor(context, command);
            c->flashFrames = c->flashRemaining = t > 0 ? t : 0;
            break;
        case 1:
            c->shakeAmpX = value(5);
            c->shakeAmpY = value(6);
            c->shakeSwings = value(7);
            // The half period is at least 1, and the counter starts at one full period: a time of
            // 5 gives 10, and a time of 0 gives 2.
            c->shakeHalfPeriod = std::max(t, 1);
            c->shakeCounter = 2 * c->shakeHalfPeriod;
            break;
        case 2:
        case 3:
            // Kinds 2 and 3 differ only in the blink mode. Both start the blink again from phase
            // 0.
            c->blinkColor = FlashColor(context, command);
            c->blinkPeriod = t > 0 ? t : 0;
            c->blinkPhase = 0;
            c->blinkMode = kind == 2 ? 0 : 1;
            break;
        case 4:
            // The new fade starts from the opacity reached so far, so a running fade is taken over
            // without a jump. It must be worked out before the target and frame counts below are
            // replaced.
            c->opacityStart = TweenNow(c->opacityTarget, c->opacityStart, c->opacityRemaining, c->opacityFrames);
            c->opacityTarget = value(5);
            c->opacityRemaining = c->opacityFrames = t;
            break;
        case 5: c->forcedCell = value(5); break;
        case 6: c->height = value(5); break;
        case 7: c->MoveByPixels(value(5), value(6)); break;
        // The mode is taken from the argument as written, without ReadValue, and held to 0 or 1.
        case 8: c->animMode = static_cast<uint8_t>(std::clamp(CommandArg(command, 5), 0, 1)); break;
        case 50:
        case 51: {
            if (c->id >= 0 && AsMapEvent(c) != nullptr) c->Refresh(1);
            std::string name = ExpandTextCodes(std::string(command.Text(0)), context.eventId, context.commonId,
                                               g_WorldState.currentMap.mapId);
            if (kind == 50) {
                if (c == &g_WorldState.player) {
                    g_WorldState.player.SetGraphic(name);
                } else {
                    c->SetGraphic(name);
                }
            } else {
                c->SetOverlayGraphic(name, value(5));
            }
            // The sprite loads its graphics after the name is set, so that it sees the new one. A
            // character may have no sprite, and then only the name changes.
            if (c->sprite != nullptr) c->sprite->LoadGraphics();
            break;
        }
        default: break;
    }
}

void CharacterZoom(EventInterpreter& context, const EventCommand& command) {
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    // The zoom is kept at 1 or more.
    const int z = std::max(value(7), 1);
    const int t = value(2);
    const int x = value(5);
    const int y = value(6);
    CurrentMap& m = g_WorldState.currentMap;
    // The present zoom is worked out from the old target and frame counts, so this line has to run
    // before they are overwritten at the end.
    m.zoomStart = TweenNow(m.zoomTarget, m.zoomStart, m.zoomRemaining, m.zoomFrames);
    // At a zoom of 100 the centre starts at the new point at once. From any other zoom it moves
    // there from where it is now.
    if (m.zoomStart == 100) {
        m.zoomCenterXStart = x;
        m.zoomCenterYStart = y;
    } else {
        // The centre has no counters of its own. It shares the zoom's, which must still be the old
        // ones here.
        m.zoomCenterXStart = TweenNow(m.zoomCenterXTarget, m.zoomCenterXStart, m.zoomRemaining, m.zoomFrames);
        m.zoomCenterYStart = TweenNow(m.zoomCenterYTarget, m.zoomCenterYStart, m.zoomRemaining, m.zoomFrames);
    }
    m.zoomCenterXTarget = x;
    m.zoomCenterYTarget = y;
    m.zoomTarget = z;
    m.zoomFrames = m.zoomRemaining = t;
}

void SetCharacterMask(EventInterpreter& context, int lo, int hi, uint8_t flag) {
    // IDs -3 to -7 stand for followers 0 to 4, so -5 is follower 2. Cutting the range to these
    // five keeps the loop short however wide the range is, and numbers beyond the present
    // followers are passed over.
    for (int n = std::max(lo, -7); n <= std::min(hi, -3); ++n) {
        size_t i = static_cast<size_t>(-3 - n);
        if (i < g_WorldState.player.followers.size()) g_WorldState.player.followers[i].useMask = flag;
    }
    // ID -2 is the player and -1, below, the event the context runs for.
    if (lo <= -2 && -2 <= hi) g_WorldState.player.useMask = flag;
    // The context's own event only while the map it runs for is the current one: after a transfer
    // the same number names another map's event.
    if (lo <= -1 && -1 <= hi && context.eventId != -1 && context.mapId == g_WorldState.currentMap.mapId) {
        for (Game_Event& event : g_WorldState.currentMap.events) {
            if (event.id == context.eventId) event.useMask = flag;
        }
    }
    // An event reached both as -1 and by its own number gets the same flag twice, which does no
    // harm.
    for (Game_Event& event : g_WorldState.currentMap.events) {
        if (event.id >= lo && event.id <= hi) event.useMask = flag;
    }
}

void MaskEffect(EventInterpreter& context, const EventCommand& command, int kind) {
    auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
    auto range = [&](int& lo, int& hi) {
        int a = value(3);
        int b = value(4);
        lo = std::min(a, b);
        hi = std::max(a, b);
    };
    int lo = 0;
    int hi = 0;
    switch (kind) {
        case 0:
            // The range is one short of the int limits at either end, so it takes in practically
            // every picture number. The operation is the same 1002 that kind 2 applies to a chosen
            // range.
            OperatePictureRange(-2147483647, 2147483646, 1002, 0, 0, 0, 0);
            g_ScreenMask.Clear();
            break;
        case 1:
        case 2:
            range(lo, hi);
            // Kinds 1 and 2 differ only in the operation number passed on.
            OperatePictureRange(lo, hi, kind == 1 ? 1001 : 1002, 0, 0, 0, 0);
            break;
        case 3:
        // Kind 3 fills the mask with 0 and kind 4 with 1.
        case 4: g_ScreenMask.Fill(kind - 3); break;
        case 5:
        case 6: {
            std::string name = ExpandTextCodes(std::string(command.Text(0)), context.eventId, context.commonId,
                                               g_WorldState.currentMap.mapId, true);
            // Kind 5 passes 0 and kind 6 passes 1 as the third value. Argument 7 is used as
            // written, while the two before it go through ReadValue.
            g_ScreenMask.Add(value(5), value(6), kind - 5, CommandArg(command, 7), name);
            break;
        }
        case 7:
        case 8:
            range(lo, hi);
            SetCharacterMask(context, lo, hi, kind == 7 ? 1 : 0);
            break;
        case 9: g_CoreState.systemState.MapMaskSetting = 1; break;
        case 10: g_CoreState.systemState.MapMaskSetting = 0; break;
        default: break;
    }
}

}  // namespace

uint8_t CmdScrollScreen(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    // Bits 0-3 hold the operation, 4-7 the speed, 8 the wait and 9 the finer unit. For example
    // 0x230 scrolls by pixels at speed 3 without waiting.
    const int32_t w = CommandArg(command, 1);
    const int operation = w & 0xf;
    const int speed = (w >> 4) & 0xf;
    const uint8_t wait = (w >> 8) & 1;
    if (operation == 0) {
        // Distances are in view units, four to a pixel: with 16-pixel tiles, 3 means 192 as tiles
        // and 12 as pixels. The 64-bit product cannot overflow and is then cut to the int range;
        // the lower limit leaves out INT32_MIN, which has no positive counterpart.
        int64_t unit = (w & (1 << 9)) != 0 ? 4 : 4 * static_cast<int64_t>(g_TileSize);
        int64_t dx = unit * context.ReadValue(CommandArg(command, 2));
        int64_t dy = unit * context.ReadValue(CommandArg(command, 3));
        auto fit = [](int64_t d) { return static_cast<int>(std::clamp<int64_t>(d, INT32_MIN + 1, INT32_MAX)); };
        g_WorldState.currentMap.SetScroll(fit(dx), fit(dy), speed);
        context.scrollWait = wait;
    } else if (operation == 1) {
        // The screen size is divided by the scale because the map is measured in unscaled pixels.
        const int gameWidth = g_ScreenWidth / Scale();
        const int gameHeight = g_ScreenHeight / Scale();
        // Centres the view on the player, whose position counts half tiles. At x 40 with 16-pixel
        // tiles, width 320 and no camera offset, the centre is at pixel 328 and the left edge at
        // 168, so the target is 4 * 168 = 672.
        int targetX =
            2 * ((g_WorldState.player.x + 1) * g_TileSize - gameWidth - 2 * g_CoreState.systemState.cameraOffsetX);
        int targetY =
            2 * ((g_WorldState.player.y + 1) * g_TileSize - gameHeight - 2 * g_CoreState.systemState.cameraOffsetY);
        // A looping axis has no edge, so its target is not bounded.
        if (!g_WorldState.currentMap.loopHorizontal)
            targetX = BoundTarget(targetX, g_WorldState.currentMap.GetWidth(), gameWidth);
        if (!g_WorldState.currentMap.loopVertical)
            targetY = BoundTarget(targetY, g_WorldState.currentMap.GetHeight(), gameHeight);
        // SetScroll takes a distance here as in operation 0, so the present view position is
        // subtracted from the target.
        g_WorldState.currentMap.SetScroll(targetX - g_WorldState.currentMap.viewX,
                                          targetY - g_WorldState.currentMap.viewY, speed);
        context.scrollWait = wait;
    } else if (operation == 2) {
        // Operations 2 and 3 only switch the scroll lock and leave scrollWait as it was.
        g_CoreState.systemState.scrollLock = 1;
    } else if (operation == 3) {
        g_CoreState.systemState.scrollLock = 0;
    }
    return 1;
}

uint8_t CmdEffect(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const int32_t w = CommandArg(command, 1);
    const int target = w & 0xf;
    // The kind takes eight bits, 4-11, above the four of the target: 801 is target 1, a character,
    // with kind 50, its graphic.
    const int kind = (w >> 4) & 0xff;
    switch (target) {
        case 0: {
            int a = context.ReadValue(CommandArg(command, 3));
            int b = context.ReadValue(CommandArg(command, 4));
            int first = std::min(a, b);
            int last = std::max(a, b);
            auto value = [&](size_t i) { return context.ReadValue(CommandArg(command, i)); };
            int va = value(5);
            int vb = value(6);
            int vc = value(7);
            OperatePictureRange(first, last, kind, va, vb, vc, value(2));
            // The watch entry is written after the effect is applied, while CmdPicture writes its
            // entry before acting.
            LogWatchedPictures(context, first, last, TranslateMessageUtf8(L"Effect"));
            break;
        }
        case 1: CharacterEffect(context, command, kind); break;
        case 2:
            // Target 2 has just the one kind; other values do nothing.
            if (kind == 0) CharacterZoom(context, command);
            break;
        case 3: MaskEffect(context, command, kind); break;
        default: break;
    }
    return 1;
}
