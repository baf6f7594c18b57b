#include "screen/picture_list.h"

#include <algorithm>

#include "core/string_utils.h"
#include "core/execution_point.h"
#include "world/current_map.h"

Game_PictureList g_PictureList;

namespace {

std::string Join(const char* name, std::initializer_list<int> values) {
    std::string text = name;
    for (int value : values) text += FormatString(" %d", value);
    return text;
}

// Finds or inserts the picture `number` and records the running command as its last shower.
Game_Picture& ShownPicture(int number) {
    std::vector<Game_Picture>& pictures = g_PictureList.pictures;
    size_t i = static_cast<size_t>(FindPicturePosition(number));
    if (i == pictures.size() || pictures[i].number != number) {
        Game_Picture picture;
        picture.number = number;
        pictures.insert(pictures.begin() + static_cast<std::ptrdiff_t>(i), picture);
    }
    Game_Picture& picture = pictures[i];
    picture.lastMapId = g_CurrentMap.mapId;
    picture.lastEventId = RunningMapEventId;
    picture.lastCommonId = RunningCommonEventId;
    picture.lastLine = RunningLine;
    return picture;
}

// Every number first..last, without overflow at the ends of the int range.
template <class F>
void ForEachNumber(int first, int last, F f) {
    for (long long n = first; n <= last; ++n) f(static_cast<int>(n));
}

}  // namespace

int FindPicturePosition(int number) {
    const std::vector<Game_Picture>& pictures = g_PictureList.pictures;
    auto it = std::lower_bound(pictures.begin(), pictures.end(), number,
                               [](const Game_Picture& p, int n) { return p.number < n; });
    return static_cast<int>(it - pictures.begin());
}

void ShowPictureRange(int first, int last, const std::string& fileName, int divisionX, int divisionY, int x, int y,
                      int cell, int opacity, int anchor, int time, int zoomX, int zoomY, int angle, int blend,
                      int color, int delay, bool positionFlag, int sourceKind) {
    g_PictureList.calls.push_back(
        Join("ShowPictureRange", {first, last, divisionX, divisionY, x, y, cell, opacity, anchor, time, zoomX,
                                  zoomY, angle, blend, color, delay, positionFlag ? 1 : 0, sourceKind}) +
        " " + fileName);
    ForEachNumber(first, last, [](int n) { ShownPicture(n); });
}

void ShowPictureRange2(int first, int last, const std::string& fileName, int divisionX, int divisionY,
                       const int corners[8], int cell, int opacity, int anchor, int time, int zoomX, int zoomY,
                       int angle, int blend, int color, int delay, bool positionFlag) {
    g_PictureList.calls.push_back(
        Join("ShowPictureRange2", {first, last, divisionX, divisionY, corners[0], corners[1], corners[2], corners[3],
                                   corners[4], corners[5], corners[6], corners[7], cell, opacity, anchor, time,
                                   zoomX, zoomY, angle, blend, color, delay, positionFlag ? 1 : 0}) +
        " " + fileName);
    ForEachNumber(first, last, [](int n) { ShownPicture(n); });
}

void ShowPictureRange3(int first, int last, const std::string& text, int x, int y, int cell, int opacity,
                       int anchor, int time, int zoomX, int zoomY, int angle, int blend, int color, int delay,
                       bool positionFlag) {
    g_PictureList.calls.push_back(Join("ShowPictureRange3", {first, last, x, y, cell, opacity, anchor, time, zoomX,
                                                             zoomY, angle, blend, color, delay, positionFlag ? 1 : 0}) +
                                  " " + text);
    ForEachNumber(first, last, [](int n) { ShownPicture(n); });
}

void OperatePictureRange(int first, int last, int kind, int a, int b, int c, int time) {
    g_PictureList.calls.push_back(Join("OperatePictureRange", {first, last, kind, a, b, c, time}));
    if (kind != 1001 && kind != 1002) return;
    for (Game_Picture& picture : g_PictureList.pictures) {
        if (picture.number >= first && picture.number <= last) picture.maskFlag = kind == 1001 ? 1 : 0;
    }
}

void Game_Picture::MoveEx(int x, int y, int cell, int opacity, int anchor, int time, int zoomX, int zoomY, int angle,
                          int color, int delay, bool positionFlag) {
    calls.push_back(Join("MoveEx", {x, y, cell, opacity, anchor, time, zoomX, zoomY, angle, color, delay,
                                    positionFlag ? 1 : 0}));
}

void Game_Picture::Move(const int corners[8], int cell, int opacity, int anchor, int time, int zoomX, int zoomY,
                        int angle, int color, int delay, bool positionFlag) {
    calls.push_back(Join("Move", {corners[0], corners[1], corners[2], corners[3], corners[4], corners[5], corners[6],
                                  corners[7], cell, opacity, anchor, time, zoomX, zoomY, angle, color, delay,
                                  positionFlag ? 1 : 0}));
}

void Game_Picture::Erase(int time, int delay, int color) { calls.push_back(Join("Erase", {time, delay, color})); }

int Game_Picture::GetProperty(int property) {
    calls.push_back(Join("GetProperty", {property}));
    return number * 100 + property;
}

// No picture can be drawn until the picture system exists.
void UpdatePictures() {}
void DrawPictures(int) {}
void ReloadPicturesUsingImage(const std::string&) {}
