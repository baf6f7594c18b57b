// Erasing a map event for the rest of the map visit, and ending the game.
#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/scene_request.h"
#include "interpreter/event_interpreter.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "commands/command_handlers.h"

namespace {

Game_Event* FindMapEvent(int32_t eventId) {
    const int index = g_WorldState.currentMap.mapData.FindEventIndex(eventId);
    if (index < 0 || static_cast<size_t>(index) >= g_WorldState.currentMap.events.size()) return nullptr;
    return &g_WorldState.currentMap.events[static_cast<size_t>(index)];
}

// Starts the fade: the event keeps drawing from its present opacity down over `frames`.
void StartErase(Game_Event& event, int32_t frames) {
    event.eraseStartOpacity = event.opacity;
    event.eraseRemaining = frames;
    event.eraseFrames = frames;
    if (frames == 0) event.opacity = 0;
}

}  // namespace

uint8_t CmdEraseEvent(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return 1;
    const EventCommand& command = *context.currentCommand;
    const int32_t target = context.ReadValue(CommandArg(command, 1));
    auto fadeFrames = [&]() {
        int32_t frames = context.ReadValue(CommandArg(command, 2));
        return frames < 0 ? 0 : frames;
    };
    if (CommandArg(command, 1) >= 0) {
        if (Game_Event* event = FindMapEvent(target)) StartErase(*event, fadeFrames());
        // Done; the list goes on in the next frame.
        ++context.line;
        return 0;
    }
    if (context.eventId == -1) {
        if (context.commonId != -1) {
            ShowErrorBox(true,
                         TranslateMessageUtf8(
                             L"【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。"),
                         DescribeExecutionPoint(), "");
        }
        ++context.line;
        return 0;
    }
    if (context.mapId != g_WorldState.currentMap.mapId) {
        context.End();
        return 0;
    }
    if (Game_Event* event = FindMapEvent(context.eventId)) StartErase(*event, fadeFrames());
    const bool startsNext = context.isMain && context.callDepth == 0;
    context.End();
    if (startsNext) context.StartNextEvent();
    return 0;
}

uint8_t CmdEndGame(EventInterpreter& context) {
    // The game ends the program once the interpreters have stopped for this frame.
    context.Request().EndProgram(ProgramEndRequest::End);
    context.End();
    return 1;
}
