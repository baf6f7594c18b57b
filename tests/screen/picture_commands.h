#pragma once
// Picture and effect commands for generated games, and the images they show.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"

namespace picture_test {

constexpr int32_t kRange = 1 << 24;
constexpr int32_t kMapFixed = 1 << 25;
constexpr int32_t kCorners = 1 << 26;
enum Operation { kShow = 0, kMove = 1, kErase = 2 };
// Arguments of the picture command by position.
enum Arg {
    kTime = 3,
    kColumns = 4,
    kRows = 5,
    kPattern = 6,
    kOpacity = 7,
    kX = 8,
    kY = 9,
    kZoom = 10,
    kAngle = 11,
    kColor = 13,
    kDelay = 14,
    kRangeEnd = 15,
    kZoomY = 19,
    kX2 = 20
};

// A picture command whose arguments hold a plain picture unless set.
inline EventCommand PictureCommand(int32_t options, int32_t number,
                                   std::initializer_list<std::pair<int, int32_t>> set = {},
                                   const std::string& name = "a.png") {
    std::vector<int32_t> args(26, 0);
    args[0] = kCodePicture;
    args[1] = options;
    args[2] = number;
    args[kColumns] = args[kRows] = args[kPattern] = 1;
    args[kOpacity] = 255;
    args[kZoom] = args[kZoomY] = 100;
    args[kColor] = 0x646464;
    args[kRangeEnd] = number;
    for (const auto& [i, v] : set) args[static_cast<size_t>(i)] = v;
    return MakeCommand(std::move(args), {name});
}

// Variable n := property `type` of picture `number`.
inline EventCommand ReadPicture(int n, int32_t number, int type) {
    return MakeCommand({kCodeVariableOperationPlus, NumberVariable(n), 4 << 12, number, type});
}

// The effect command's picture operation `code` on first..last.
inline EventCommand PictureOperation(int code, int32_t first, int32_t last, int32_t a1) {
    return MakeCommand({kCodeEffect, code << 4, 0, first, last, a1, 0, 0});
}

// An opaque picture: the left half `left`, the right half `right` (0xRRGGBB), a white dot top-left.
inline bool WriteTwoColourPng(const std::string& path, int width, int height, uint32_t left, uint32_t right) {
    int image = CreateImage(width, height);
    if (image == -1) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetImagePixel(image, x, y, 0xFF000000u | (x < width / 2 ? left : right));
    SetImagePixel(image, 0, 0, 0xFFFFFFFFu);
    bool ok = SaveImagePng(image, path) == 0;
    DeleteImage(image);
    return ok;
}

}  // namespace picture_test
