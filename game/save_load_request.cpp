#include "game/save_load_request.h"

#include <utility>

#include "commands/command_handlers.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "game/game_loop.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "save/save_apply.h"
#include "save/save_state.h"

bool CarryOutSaveLoadRequest(GameScene& scene) {
    if (!g_SaveState.saveLoadRequest) return false;
    SaveLoadRequest request = std::move(*g_SaveState.saveLoadRequest);
    g_SaveState.saveLoadRequest.reset();
    ApplySaveLoad(request, [&scene] { ReleaseGameGraphics(scene); });
    CmdExecuteTransition(g_InterpreterState.mainInterpreter);
    g_CoreState.loadedThisFrame = 1;
    return true;
}
