#pragma once
// The screen-mask layer.
struct ScreenMask {
    void Clear() {}
};

extern ScreenMask g_ScreenMask;
