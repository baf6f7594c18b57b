#include "screen/screen_mask.h"

#include "core/string_utils.h"

ScreenMask g_ScreenMask;

void ScreenMask::Rebuild(int kind, int x, int y, int value, const std::string& name) {
    calls.push_back(FormatString("Rebuild %d %d %d %d %s", kind, x, y, value, name.c_str()));
}

void ScreenMask::Clear() {
    calls.push_back("Clear");
    if (created) Rebuild(-1, -1, -1, 0, std::string());
}

void ScreenMask::Add(int x, int y, int mode, int centre, const std::string& name) {
    calls.push_back(FormatString("Add %d %d %d %d %s", x, y, mode, centre, name.c_str()));
    created = true;
}

void ScreenMask::Create() {
    created = true;
    calls.push_back("Create");
}

void ScreenMask::Fill(int value) { calls.push_back(FormatString("Fill %d", value)); }
