#pragma once
#include <string>
#include <vector>

// A value that tells the picture services to keep that property as it is.
constexpr int kKeepPictureValue = -1000000;

// One shown picture. Until the picture system draws them, a picture keeps its number, its last
// shower and what it was asked.
struct Game_Picture {
    int number = 0;
    int lastMapId = -1, lastEventId = -1, lastCommonId = -1, lastLine = -1;
    int maskFlag = -1;                       // 1 drawn through the screen mask
    std::vector<int> delayedOperations;      // queued operations waiting for their delay
    std::vector<std::vector<int>> delayedArguments;
    std::vector<std::string> calls;

    void MoveEx(int x, int y, int cell, int opacity, int anchor, int time, int zoomX, int zoomY, int angle,
                int color, int delay, bool positionFlag);
    // The four-corner form of the move.
    void Move(const int corners[8], int cell, int opacity, int anchor, int time, int zoomX, int zoomY, int angle,
              int color, int delay, bool positionFlag);
    void Erase(int time, int delay, int color);
    // Property 0-22 with the current tween applied.
    int GetProperty(int property);
};

// The shown pictures, kept sorted by picture number.
struct Game_PictureList {
    std::vector<Game_Picture> pictures;
    std::vector<std::string> calls;  // the range services' requests, in order

    // Removes every picture; with `alsoRegistries` the image registries are emptied too.
    void Clear(bool alsoRegistries) {
        (void)alsoRegistries;
        pictures.clear();
    }
};

extern Game_PictureList g_PictureList;

// Position of the first picture numbered at least `number`; the list length when none is.
int FindPicturePosition(int number);
// Shows an image (source kind 4 a window picture) on every number first..last; a delay of 1 or
// more queues the show. Anchor: low 4 bits origin, +256 map coordinates, +512 second option.
void ShowPictureRange(int first, int last, const std::string& fileName, int divisionX, int divisionY, int x, int y,
                      int cell, int opacity, int anchor, int time, int zoomX, int zoomY, int angle, int blend,
                      int color, int delay, bool positionFlag, int sourceKind);
// The same placed by four corners (X1, Y1) .. (X4, Y4).
void ShowPictureRange2(int first, int last, const std::string& fileName, int divisionX, int divisionY,
                       const int corners[8], int cell, int opacity, int anchor, int time, int zoomX, int zoomY,
                       int angle, int blend, int color, int delay, bool positionFlag);
// A string picture of tokenised text.
void ShowPictureRange3(int first, int last, const std::string& text, int x, int y, int cell, int opacity,
                       int anchor, int time, int zoomX, int zoomY, int angle, int blend, int color, int delay,
                       bool positionFlag);
// 15 copy picture a onto the range, 16 move it there, 1001/1002 set/clear the mask flag, other
// kinds start picture effect `kind` on the range's pictures.
void OperatePictureRange(int first, int last, int kind, int a, int b, int c, int time);

// Per-frame update of every picture; erased pictures with nothing queued are removed.
void UpdatePictures();
// Draws one layer in number order: 0 the numbers 0-99999, 1 from 100000, -1 -99999..-1,
// -2 -100000 and below.
void DrawPictures(int layer);
// Drops the cached graphic of the file and reloads every picture that shows it.
void ReloadPicturesUsingImage(const std::string& fileName);
