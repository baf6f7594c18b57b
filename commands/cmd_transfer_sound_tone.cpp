// Transfer (130), sound (140), screen colour tone (151) and execute transition (162).
#include <cstdint>
#include <string>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/internal_codes.h"
#include "core/process_settings.h"
#include "core/scene_request.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/screen_flash.h"
#include "world/screen_tone.h"
#include "world/world_state.h"
#include "screen/screen_transition.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "commands/command_handlers.h"

namespace {

// System-database type of the stored places: item 0 map, 1 X, 2 Y (tiles).
constexpr int kStoredPlaceType = 7;

// Bits 4 to 7 of argument 5 choose the transition. Mode 2 sets capturePending and then goes on as
// mode 1; other modes do nothing. The result is 1 on each path, so callers can return it directly
// as their own.
uint8_t RunTransferTransition(const EventCommand& command) {
    if (command.args.size() < 6) return 1;
    int mode = (command.args[5] >> 4) & 0xf;
    if (mode == 2) {
        g_CoreState.runtime.transition.capturePending = 1;
        mode = 1;
    }
    // A transition already running is not restarted, and none starts while windowOpen is set. The
    // screen is captured before StartTransition is called.
    if (mode == 1 && g_CoreState.runtime.windowOpen == 0 && g_CoreState.runtime.transition.running == 0) {
        CaptureTransitionScreen(g_CoreState.runtime.transition);
        StartTransition(g_CoreState.runtime.transition);
    }
    return 1;
}

}  // namespace

// First sorts the target into character, player or stored place. A character is moved at once,
// while the other two become a transfer request in half-tile units. Both ways end in
// RunTransferTransition.
uint8_t CmdTransferCharacter(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const int32_t who = CommandArg(command, 1);
    const bool halfTiles = command.args.size() >= 6 && (command.args[5] & 1) != 0;
    enum { kCharacter, kPlayer, kStoredPlace } target = kCharacter;
    bool playerFromVariable = false;
    int32_t character = -1;
    // These values are compared as written, before any variable is read. A literal -2 therefore
    // keeps character at -1, whereas a variable that holds -2 means the player.
    if (who == -10001) {
        target = kStoredPlace;
    } else if (who == -1) {
        target = kPlayer;
    } else if (who != -2) {
        int32_t v = context.ReadValue(who);
        // Values of -1000 and below name no target, so the command ends without moving anything.
        if (v <= -1000) return 1;
        if (v == -2) {
            target = kPlayer;
            playerFromVariable = true;
        } else {
            character = v;
        }
    }

    if (target == kCharacter) {
        Game_Character* c = context.ResolveCharacter(character);
        if (c == nullptr) return 1;
        // The coordinates go in unscaled, with the half-tile choice as a flag, unlike the player's
        // below.
        c->MoveTo(context.ReadValue(CommandArg(command, 2)), context.ReadValue(CommandArg(command, 3)),
                  halfTiles ? 1 : 0);
        return RunTransferTransition(command);
    }

    // Returns 0 before any request is made, so a pending transfer is not overwritten and a running
    // transition is not disturbed.
    if (context.Request().transfer.pending != 0 || g_CoreState.runtime.transition.running != 0) return 0;
    int map = 0, x = 0, y = 0;
    if (target == kPlayer) {
        int32_t mapArg = CommandArg(command, 4);
        // A player chosen through a variable stays on the current map whatever argument 4 says, as
        // does a map argument of -1.
        map = mapArg == -1 || playerFromVariable ? g_WorldState.currentMap.mapId : context.ReadValue(mapArg);
        // Whole tiles are doubled into half tiles: X 5 becomes 10, but stays 5 when the half-tile
        // bit is set.
        const int factor = halfTiles ? 1 : 2;
        x = context.ReadValue(CommandArg(command, 2)) * factor;
        y = context.ReadValue(CommandArg(command, 3)) * factor;
    } else {
        int32_t row = context.ReadValue(CommandArg(command, 2));
        // Each stored cell goes through ReadValue too, so it may hold a variable's ID instead of a
        // plain number.
        map = context.ReadValue(g_DataState.systemDatabase.ReadNumber(kStoredPlaceType, row, 0));
        x = context.ReadValue(g_DataState.systemDatabase.ReadNumber(kStoredPlaceType, row, 1)) * 2;
        y = context.ReadValue(g_DataState.systemDatabase.ReadNumber(kStoredPlaceType, row, 2)) * 2;
    }
    context.Request().Transfer(map, x, y, g_WorldState.player.direction);
    context.waitCounter = 1;
    return RunTransferTransition(command);
}

uint8_t CmdSound(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    // The options pack operation in bits 0 to 3, kind in 4 to 7, number in 8 to 23 and source in
    // 24 to 27. For example, 0x510 is operation 0, kind 1, number 5, source 0.
    const int32_t options = CommandArg(command, 1);
    const int operation = options & 0xf;
    const int kind = (options >> 4) & 0xf;
    const int source = (options >> 24) & 0xf;
    int32_t number = -1;
    if (source == 0) {
        number = (options >> 8) & 0xffff;
        // All sixteen bits set stand for -1.
        if (number == 0xffff) number = -1;
    }
    const int32_t start = command.args.size() >= 5 ? context.ReadValue(command.args[4]) : 0;
    if (source == 1) {
        number = context.ReadValue(CommandArg(command, 3));
        // An unload whose variable holds -1 ends here; a packed -1 still reaches UnloadSound.
        if (operation == 2 && number == -1) return kCommandContinue;
    } else if (source == 2) {
        std::string text = std::string(command.Text(0));
        std::string name = DecodeInternalCodes(
            ExpandTextCodes(text, context.eventId, context.commonId, g_WorldState.currentMap.mapId, true));
        int32_t fade = context.ReadValue(CommandArg(command, 2));
        int32_t volume = context.ReadValue(CommandArg(command, 5));
        int32_t pitch = context.ReadValue(CommandArg(command, 6));
        // Argument 7 is the loop start for kinds 0 and 1 only; for kind 2 the play step below
        // reads it as the duplicate value.
        int32_t loopStart = kind == 0 || kind == 1 ? context.ReadValue(CommandArg(command, 7)) : 0;
        // This call is made whatever the operation is, and its result becomes the number used
        // below. A volume or pitch of 0 is passed as 100.
        number = g_SoundState.soundManager.PlayByFileName(kind, fade, loopStart, volume == 0 ? 100 : volume,
                                                          pitch == 0 ? 100 : pitch, start, name);
        if (number == -10) return kCommandContinue;
    }
    // A number of -2 skips playing and loading, but not unloading.
    if (operation == 0 && number != -2) {
        int32_t duplicate = kind == 2 && command.args.size() >= 8 ? context.ReadValue(command.args[7]) : 0;
        g_SoundState.soundManager.Play(kind, number, context.ReadValue(CommandArg(command, 2)), start, duplicate);
    } else if (operation == 1 && number != -2) {
        g_SoundState.soundManager.LoadSound(kind, number);
    } else if (operation == 2) {
        g_SoundState.soundManager.UnloadSound(kind, number);
    } else if (operation == 3) {
        g_SoundState.soundManager.FreeUnused(0);
    }
    return kCommandContinue;
}

uint8_t CmdScreenColorTone(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const int32_t packed = CommandArg(command, 1);
    const int32_t time = context.ReadValue(CommandArg(command, 2));
    // The packed bytes are the channels' percentages, and a channel without its own argument keeps
    // its byte.
    int32_t percent[3] = {packed & 0xff, (packed >> 8) & 0xff, (packed >> 16) & 0xff};
    // The editor writes 3 or 6 arguments; a partial set of channel arguments reads only those present.
    for (size_t i = 0; i < 3; ++i) {
        if (command.args.size() >= 4 && command.args.size() > 3 + i)
            percent[i] = context.ReadValue(command.args[3 + i]);
    }
    int16_t channel[3];
    for (int i = 0; i < 3; ++i) {
        // 100 percent is neutral: 0, 50, 100 and 200 give -255, -127, 0 and 255. The 64-bit
        // product keeps large variable values from overflowing before the clamp to 16 bits.
        int64_t c = (static_cast<int64_t>(percent[i]) - 100) * 255 / 100;
        channel[i] = static_cast<int16_t>(c < -32768 ? -32768 : c > 32767 ? 32767 : c);
    }
    // One is added, so a time of 0 still gives 1 frame; the sum is 64-bit because time may be the
    // largest 32-bit value.
    const int64_t frames64 = static_cast<int64_t>(time) + 1;
    const int16_t frames = static_cast<int16_t>(frames64 > 32767 ? 32767 : frames64 < -32768 ? -32768 : frames64);
    Game_SystemState& s = g_CoreState.systemState;
    // Bit 24 chooses a flash instead of a tone change.
    if ((packed & (1 << 24)) == 0) {
        StartToneChange(s, channel, frames);
    } else {
        int16_t color[3];
        // A flash takes a colour, not an offset, so 255 is added back: 0 percent gives 0 and 100
        // percent gives 255.
        for (int i = 0; i < 3; ++i) color[i] = static_cast<int16_t>(255 + channel[i]);
        StartFlash(s, color, frames);
    }
    return 1;
}

// Returns 0 for as long as ExecuteTransition reports false, the same value CmdTransferCharacter
// gives while a transition is running.
uint8_t CmdExecuteTransition(EventInterpreter&) { return ExecuteTransition(g_CoreState.runtime) ? 1 : 0; }
