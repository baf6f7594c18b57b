#pragma once
// The screen mask: where pictures (and characters and map tiles that ask for it) may be drawn.
// It keeps the kit's mask screen, the mask images loaded into it and a record of every fill and
// image drawn since the last fill, so that the mask can be made again after a screen-mode change.
#include <array>
#include <map>
#include <string>
#include <vector>

struct ScreenMask {
    int active = 0;                           // 1 once this layer has made the kit's mask screen
    std::map<std::string, int> images;        // mask file name -> kit mask handle (-1 failed)
    std::vector<std::array<int, 3>> entries;  // image (x, y, mode) or fill (-9999, -1, value)
    std::vector<std::string> names;           // per entry: the image's name, empty for a fill
    int recording = 1;                        // 0 while a rebuild replays the record

    static constexpr int kFillMark = -9999;

    // Op 1 records an image at (a, b) with mode c; op -1 starts the record afresh with a fill of
    // value c. Other ops are ignored.
    void Record(int op, int a, int b, int c, const std::string& name);
    // Releases the mask images; an active mask screen is filled with 0 and that fill recorded.
    void Clear();
    // Draws a mask image (mode 0 or 1) at game position (x, y), centred when `centre` is 1.
    void Add(int x, int y, int mode, int centre, const std::string& name);
    // Fills the whole mask screen with 0 or 1 (the effect command's fill) and records it.
    void Fill(int value);
    // Makes the mask screen again from the record, after a screen-mode change.
    void Rebuild();

private:
    // Step 1 of every drawing: the mask screen exists and the record starts with a fill of 0.
    void MakeActive();
    // The kit handle of a mask image, loading (and reporting) a name not seen yet.
    int MaskImageFor(const std::string& name);
};

extern ScreenMask g_ScreenMask;
