#include "game/save_load_request.h"

#include <utility>

#include "commands/command_handlers.h"
#include "core/game_runtime.h"
#include "game/game_loop.h"
#include "interpreter/main_interpreter.h"
#include "save/save_apply.h"

bool CarryOutSaveLoadRequest(GameScene& scene) {
    if (!g_SaveLoadRequest) return false;
    SaveLoadRequest request = std::move(*g_SaveLoadRequest);
    g_SaveLoadRequest.reset();
    ApplySaveLoad(request, [&scene] { ReleaseGameGraphics(scene); });
    CmdExecuteTransition(g_MainInterpreter);
    g_LoadedThisFrame = 1;
    return true;
}
