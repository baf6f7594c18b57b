#include "game/save_load_request.h"

#include <utility>

#include "commands/command_handlers.h"
#include "core/game_system_state.h"
#include "game/game_loop.h"
#include "save/save_apply.h"

void CarryOutSaveLoadRequest(GameScene& scene) {
    if (!g_SaveLoadRequest) return;
    SaveLoadRequest request = std::move(*g_SaveLoadRequest);
    g_SaveLoadRequest.reset();
    ApplySaveLoad(request, [&scene] { ReleaseGameGraphics(scene); });
    CmdExecuteTransition(g_SystemState.mainInterpreter);
}
