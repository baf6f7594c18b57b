#include "platform/graphics.h"

// Placeholder drawing until the software compositor is in place: nothing is drawn.
void SetDrawBlendMode(BlendMode, int) {}
void SetDrawBrightness(int, int, int) {}
void DrawBox(int, int, int, int, uint32_t, bool) {}
int CreateFontHandle(const std::string&, int, int, int) { return -1; }
void DeleteFontHandle(int) {}
void DrawString(int, int, const std::string&, uint32_t, int) {}
int GetStringWidth(const std::string& utf8, int) { return static_cast<int>(utf8.size()) * 6; }
int PresentScreen() { return 0; }
