#pragma once
// The game's font faces (a default face for its language and four face slots) and the cache of
// platform font handles, so that the text engine never creates the same font twice.
#include <string>
#include <vector>

struct FontCache {
    // [face slot 0..4][outline width 0..9][anti-alias 0..1], each list indexed by pixel size;
    // 0 = no handle yet.
    std::vector<int> fontHandles[5][10][2];
    int plainFontType = 0;  // platform font type bits for outline 0, and for outlines 1..9
    int edgeFontType = 0;
    int createdCount = 0;  // handles created since the last clear
    int faceCharSet[4] = {7, 7, 7, 7};
    int defaultAntiAlias = 1;
    std::string defaultFace;
    std::vector<std::string> faceNames;
    int fontResolutionPercent = 100;  // 200 in the double-resolution font mode
    int textCodePage = 65001;

    // Makes sure fontHandles[face][outline][a][size] holds a handle; mode 0 plain, 1 anti-aliased,
    // anything else the game's default. The caller reads the handle from there.
    void GetFontHandle(int face, int size, int thickness, int outline, int mode);
    // The anti-alias index the mode stands for.
    int AntiAliasIndex(int mode) const { return mode == 0 || mode == 1 ? mode : defaultAntiAlias; }
    // Deletes the cache's platform font handles and empties the lists (200 entries each).
    void Clear();
};

extern FontCache g_FontCache;
// Chooses the default face for the game's language, fills the face slots and the rendering
// options from the basic information, and empties the cache.
void SelectFontFaceByLanguage(FontCache& cache);
// Records a face request for a slot (0..3 text faces, 4 the string-input face); an uninstalled
// face falls back to the game's face of the slot or the default face. Always true.
bool SetFontFaceSlot(int slot, std::string name);
