#pragma once
// Software drawing into the back screen, presented scaled to the window.
// Colours are 0xRRGGBB unless said otherwise.
#include <cstdint>
#include <string>

enum class BlendMode { None, Alpha, Add, Sub, Mul, InvSrc, MulAlpha };

void SetDrawBlendMode(BlendMode mode, int param);
void SetDrawBrightness(int r, int g, int b);
void DrawBox(int x1, int y1, int x2, int y2, uint32_t color, bool filled);

// Font handles: -1 on failure.
int CreateFontHandle(const std::string& faceUtf8, int size, int thickness, int type);
void DeleteFontHandle(int font);
void DrawString(int x, int y, const std::string& utf8, uint32_t color, int font);
int GetStringWidth(const std::string& utf8, int font);

// Shows the back screen in the window. 0 on success.
int PresentScreen();
