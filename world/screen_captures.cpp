/*
 * Keeps one captured picture each for the map and the screen. An existing picture is replaced only
 * on a refresh request, at most once until UpdateScreenCaptures() clears the taken marks, so that
 * must run every frame. The owned soft image is created once and reused as the source of each
 * copy.
 */
#include "world/screen_captures.h"

#include <cstdint>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"

int CaptureScreenshot(Game_SystemState& state, CaptureKind kind) {
    if (kind != CaptureKind::Map && kind != CaptureKind::Screen) return 0;
    const bool map = kind == CaptureKind::Map;
    OwnedImage& soft = map ? state.mapCaptureSoft : state.screenCaptureSoft;
    int32_t& image = map ? state.mapCapture : state.screenCapture;
    int32_t& refresh = map ? state.mapCaptureRefresh : state.screenCaptureRefresh;
    uint8_t& taken = map ? state.mapCapturedThisFrame : state.screenCapturedThisFrame;
    if (image != -1 && !(refresh == 1 && taken == 0)) return 0;
    if (soft == -1) soft.Reset(CreateImage(g_ScreenWidth, g_ScreenHeight));
    // Leaves the old picture and the refresh request untouched.
    if (soft == -1) return 0;
    CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, soft);
    if (image != -1) DeleteImage(image);
    image = CreateImageCopy(soft);
    refresh = 0;
    taken = 1;
    return 1;
}

void UpdateScreenCaptures(Game_SystemState& state) {
    state.mapCapturedThisFrame = 0;
    state.screenCapturedThisFrame = 0;
}
