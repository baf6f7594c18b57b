/*
 * Takes the pending load, applies it with a callback that releases the scene's graphics, executes
 * the transition and only then marks the request loaded. Without a load it returns false.
 */
#include "game/save_load_request.h"

#include <optional>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/scene_request.h"
#include "screen/screen_transition.h"
#include "save/save_apply.h"
#include "game/game_loop.h"

bool CarryOutSaveLoadRequest(GameScene& scene) {
    SceneRequest& request = g_CoreState.runtime.request;
    std::optional<SaveLoadRequest> load = request.TakeLoad();
    if (!load) return false;
    ApplySaveLoad(*load, [&scene] { ReleaseGameGraphics(scene); });
    ExecuteTransition(g_CoreState.runtime);
    request.MarkLoaded();
    return true;
}
