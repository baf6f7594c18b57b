#pragma once
#include <string>
#include <vector>

// The screen-mask layer. Until the mask is drawn for real it keeps its created flag and records
// what it was asked.
struct ScreenMask {
    bool created = false;            // the kit's mask screen exists
    std::vector<std::string> calls;

    // Kind -1 starts a new entry list with one fill of `value`; kind 1 adds a drawn image.
    void Rebuild(int kind, int x, int y, int value, const std::string& name);
    // Frees the mask images; an existing mask screen is filled with 0, recorded as the only entry.
    void Clear();
    // Draws a mask image (mode 0 or 1) into the mask screen, creating it first when needed.
    void Add(int x, int y, int mode, int centre, const std::string& name);
    // Creates the kit's mask screen.
    void Create();
    // The kit fills the mask screen with `value`.
    void Fill(int value);
};

extern ScreenMask g_ScreenMask;
