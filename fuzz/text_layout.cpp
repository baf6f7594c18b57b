// Lays out and draws arbitrary bytes as tokenised text into an off-screen target: damaged tokens,
// lengths past the end, unknown codes and broken UTF-8 must end the pass or be stepped over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "screen/font_cache.h"
#include "screen/text_object.h"

// Fontconfig keeps its configuration for the life of the process; whether the leak checker
// still sees a pointer to it at exit depends on what the last input left on the stack.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        g_ScreenWidth = 160, g_ScreenHeight = 120, g_ScreenScale = 1, g_TileSize = 32, g_UpdateDivider = 1;
        g_GameInfo.SetDefaults();
        g_GameInfo.Values[15] = 320;
        StartGraphics(160, 120);
        SelectFontFaceByLanguage(g_FontCache);
        SetDrawTarget(CreateDrawScreen(160, 120, true));
        // The screens and fonts live for the whole run and go with it.
        std::atexit([] {
            g_FontCache.Clear();
            ShutdownGraphics();
        });
        return true;
    }();
    (void)started;
    if (size == 0) return 0;
    // The first byte picks the mode: choice lines, an angle, a scale.
    const int choice = data[0];
    TextObject text;
    text.choiceMode = (choice & 1) != 0;
    text.colorsDirty = false;
    text.colorTable = {0xFFFFFF, 0xFF0000};
    text.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    text.Process(false, 0, 1.0, 1.0);
    text.revealPos = 1e6;
    const double angle = (choice & 2) ? 0.5 : 0.0;
    const double scale = (choice & 4) ? 1.5 : 1.0;
    for (int pass = 0; pass < 3; ++pass) {
        text.Process(true, angle, scale, scale);
        text.keyWaitActive = false;
        text.waitFrames = 0;
    }
    int w = 0, h = 0;
    text.Measure(w, h);
    // Keep the cache from growing without bound over a long run.
    if (g_FontCache.createdCount > 50) g_FontCache.Clear();
    return 0;
}
