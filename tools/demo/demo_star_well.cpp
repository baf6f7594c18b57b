#include "tools/demo/demo_star_well.h"

#include <cmath>
#include <vector>

#include "tools/demo/demo_images.h"
#include "tools/demo/demo_pictures.h"

namespace {

constexpr int32_t kPicture = 150, kEffect = 290, kWait = 180, kMessage = 101;
constexpr int32_t kVariableOperation = 121, kKeyInput = 123, kCondition = 111, kCase = 401, kBranchEnd = 499;
constexpr int32_t kLoopStart = 170, kBreakLoop = 171, kCountedLoop = 179, kLoopEnd = 498;
constexpr int32_t kShow = 0, kMove = 1, kErase = 2;
constexpr int32_t kSized = 3 << 4;
constexpr int32_t kCentre = 1 << 12;   // anchor 1
constexpr int32_t kAdditive = 1 << 8;  // blend kind 1
constexpr int32_t kRange = 1 << 24;
enum Arg { kTime = 3, kWidth = 4, kHeight = 5, kOpacity = 7, kX = 8, kY = 9, kZoom = 10, kAngle = 11, kColor = 13 };
enum Calculation { kAdd = 0, kMultiply = 2, kModulo = 4 };
enum EffectCode { kZoomPulse = 7, kAngleOffset = 13, kOpacityOffset = 14 };

// The night sky behind them, the stars (plain) and the glows (added to what is below): 461
// pictures, far below the 32,767 that a save can hold.
constexpr int kSky = 100, kFirstStar = 101, kStars = 300, kFirstGlow = kFirstStar + kStars, kGlows = 160;
constexpr int kLastPicture = kFirstGlow + kGlows - 1;
// They rise from the water in the well's tile, on the village's 640 x 480 screen of 32-pixel tiles.
constexpr int kMouthX = kDemoStarWellX * 32 + 16, kMouthY = kDemoStarWellY * 32 + 8;
// Frames the sky stays at most once the stars are out; the keys count only after the first few,
// so the key that closed the message does not end it at once.
constexpr int kShowFrames = 240, kKeyDeaf = 20, kFadeFrames = 30;
// Normal variables 20-27: the loop's index, the picture's number, its place, zoom and travel
// time, the frame count and the key read.
constexpr int32_t kIndex = 2000020, kNumber = 2000021, kTargetX = 2000022, kTargetY = 2000023, kTargetZoom = 2000024,
                  kTravel = 2000025, kFrames = 2000026, kKey = 2000027;

const char* const kWellChip = "CharaChip/demo_well.png";
const char* const kStar = "Picture/demo_star.png";
const char* const kGlow = "Picture/demo_glow.png";

constexpr int32_t Colour(int r, int g, int b) { return r * 65536 + g * 256 + b; }

// variable = left calculation right; operands of 1,000,000 and above name variables.
EventCommand Calculate(int32_t variable, int32_t left, Calculation calculation, int32_t right, int indent) {
    return MakeCommand({kVariableOperation, variable, left, right, calculation << 12}, {}, static_cast<int8_t>(indent));
}
EventCommand Indented(EventCommand command, int indent) {
    command.indent = static_cast<int8_t>(indent);
    return command;
}
// if variable >= value { leave the loop }, inside a loop body of `indent`.
void BreakWhenAtLeast(std::vector<EventCommand>& c, int32_t variable, int32_t value, int indent) {
    c.push_back(MakeCommand({kCondition, 1, variable, value, 1}, {}, static_cast<int8_t>(indent)));
    c.push_back(MakeCommand({kCase, 1}, {}, static_cast<int8_t>(indent)));
    c.push_back(MakeCommand({kBreakLoop}, {}, static_cast<int8_t>(indent + 1)));
    c.push_back(MakeCommand({kBranchEnd}, {}, static_cast<int8_t>(indent)));
}

// One loop that shows `count` pictures from `first` at the well's mouth and sends each on its
// own way: scattered over the screen by its index, turning twice, to its own zoom.
void Scatter(std::vector<EventCommand>& c, int first, int count, int32_t flags, const char* image, int stepX,
             int stepY) {
    c.push_back(MakeCommand({kCountedLoop, count}));
    c.push_back(Calculate(kNumber, kIndex, kAdd, first, 1));
    // x = index x stepX mod 640; y = (index x index x 7 + index x stepY) mod 460 + 10: the square
    // keeps the stars from lining up.
    c.push_back(Calculate(kTargetX, kIndex, kMultiply, stepX, 1));
    c.push_back(Calculate(kTargetX, kTargetX, kModulo, 640, 1));
    c.push_back(Calculate(kTargetY, kIndex, kMultiply, 7, 1));
    c.push_back(Calculate(kTargetY, kTargetY, kAdd, stepY, 1));
    c.push_back(Calculate(kTargetY, kTargetY, kMultiply, kIndex, 1));
    c.push_back(Calculate(kTargetY, kTargetY, kModulo, 460, 1));
    c.push_back(Calculate(kTargetY, kTargetY, kAdd, 10, 1));
    c.push_back(Calculate(kTargetZoom, kIndex, kModulo, 5, 1));
    c.push_back(Calculate(kTargetZoom, kTargetZoom, kMultiply, 30, 1));
    c.push_back(Calculate(kTargetZoom, kTargetZoom, kAdd, 50, 1));
    c.push_back(Calculate(kTravel, kIndex, kMultiply, 7, 1));
    c.push_back(Calculate(kTravel, kTravel, kModulo, 50, 1));
    c.push_back(Calculate(kTravel, kTravel, kAdd, 40, 1));
    c.push_back(Indented(DemoPicture(kShow | kCentre | flags, kNumber,
                                     {{kX, kMouthX}, {kY, kMouthY}, {kZoom, 10}, {kTime, 10}}, image),
                         1));
    c.push_back(
        Indented(DemoPicture(kMove | kCentre | flags, kNumber,
                             {{kX, kTargetX}, {kY, kTargetY}, {kZoom, kTargetZoom}, {kAngle, 7200}, {kTime, kTravel}}),
                 1));
    c.push_back(Calculate(kIndex, kIndex, kAdd, 1, 1));
    c.push_back(MakeCommand({kLoopEnd}));
}

EventCommand PictureEffect(EffectCode code, int first, int last, int32_t a1, int32_t a2, int32_t a3, int time) {
    return MakeCommand({kEffect, code << 4, time, first, last, a1, a2, a3});
}

std::vector<EventCommand> StarCommands() {
    std::vector<EventCommand> c;
    c.push_back(MakeCommand({kMessage}, {"古い井戸をのぞきこむと……\nYou look into the old well..."}));
    c.push_back(DemoPicture(kShow | kSized, kSky,
                            {{kWidth, 640}, {kHeight, 480}, {kTime, 30}, {kOpacity, 210}, {kColor, Colour(10, 12, 35)}},
                            "<SQUARE>"));
    c.push_back(Calculate(kIndex, 0, kAdd, 0, 0));
    Scatter(c, kFirstStar, kStars, 0, kStar, 97, 61);
    c.push_back(Calculate(kIndex, 0, kAdd, 0, 0));
    Scatter(c, kFirstGlow, kGlows, kAdditive, kGlow, 173, 89);
    // The stars twinkle by pulsing their zoom; the glows turn back the other way and dim.
    c.push_back(PictureEffect(kZoomPulse, kFirstStar, kFirstGlow - 1, 40, 40, 0, 30));
    c.push_back(PictureEffect(kAngleOffset, kFirstGlow, kLastPicture, -7200, 0, 0, kShowFrames));
    c.push_back(PictureEffect(kOpacityOffset, kFirstGlow, kLastPicture, -150, 0, 0, kShowFrames));
    // Until the time is up or the decide or cancel key is held.
    c.push_back(Calculate(kFrames, 0, kAdd, 0, 0));
    c.push_back(MakeCommand({kLoopStart}));
    c.push_back(MakeCommand({kWait, 1}, {}, 1));
    c.push_back(Calculate(kFrames, kFrames, kAdd, 1, 1));
    BreakWhenAtLeast(c, kFrames, kShowFrames, 1);
    c.push_back(MakeCommand({kKeyInput, kKey, 0x10 | 0x20}, {}, 1));
    // The key read (0, 10 or 11) by 100 plus the frames: at least 1000 + kKeyDeaf once a key
    // is held after the deaf frames.
    c.push_back(Calculate(kKey, kKey, kMultiply, 100, 1));
    c.push_back(Calculate(kKey, kKey, kAdd, kFrames, 1));
    BreakWhenAtLeast(c, kKey, 1000 + kKeyDeaf, 1);
    c.push_back(MakeCommand({kLoopEnd}));
    c.push_back(MakeCommand({kPicture, kErase | kRange, kSky, kFadeFrames, 0, 0, kLastPicture}));
    c.push_back(MakeCommand({kWait, kFadeFrames}));
    return c;
}

// A stone well under a little roof, the same in every cell of a four-direction chip.
Canvas WellChip() {
    Canvas c(3 * 32, 4 * 32);
    for (int cell = 0; cell < 12; ++cell) {
        const int x0 = (cell % 3) * 32, y0 = (cell / 3) * 32;
        c.Rect(x0 + 5, y0 + 4, 3, 16, 0xFF6D4C2E);  // posts
        c.Rect(x0 + 24, y0 + 4, 3, 16, 0xFF6D4C2E);
        c.Rect(x0 + 2, y0 + 1, 28, 4, 0xFF8D3A22);    // roof
        c.Rect(x0 + 4, y0 + 16, 24, 14, 0xFF8C8C94);  // stones
        for (int row = 0; row < 3; ++row) c.Rect(x0 + 4, y0 + 20 + row * 4, 24, 1, 0xFF5E5E66);
        c.Rect(x0 + 6, y0 + 14, 20, 4, 0xFF0C1430);  // the dark water inside
        c.Set(x0 + 12, y0 + 15, 0xFFFFF0A0);         // a star seen in it
    }
    return c;
}

// A pale gold five-pointed star, white at its heart.
Canvas StarImage() {
    constexpr int kSide = 24;
    constexpr double kPi = 3.14159265358979;
    Canvas c(kSide, kSide);
    std::vector<std::pair<double, double>> corners;
    for (int k = 0; k < 10; ++k) {
        const double a = -kPi / 2 + k * kPi / 5, r = k % 2 ? 4.5 : 11.5;
        corners.emplace_back(12 + r * std::cos(a), 12 + r * std::sin(a));
    }
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            bool inside = false;
            for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                const auto [xi, yi] = corners[i];
                const auto [xj, yj] = corners[j];
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
            }
            if (inside) c.Set(x, y, std::hypot(px - 12, py - 12) < 3.5 ? 0xFFFFFFF0u : 0xFFFFE070u);
        }
    return c;
}

// A soft blue glow that fades to nothing at its edge.
Canvas GlowImage() {
    constexpr int kSide = 32;
    Canvas c(kSide, kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x + 0.5 - kSide / 2.0, y + 0.5 - kSide / 2.0) / (kSide / 2.0);
            if (d >= 1) continue;
            const uint32_t alpha = static_cast<uint32_t>(255 * (1 - d) * (1 - d));
            c.Set(x, y, alpha << 24 | 0x90B8FFu);
        }
    return c;
}

MapEventDef StarWell(int id) {
    MapEventDef event;
    event.eventId = id;
    event.name = "星の井戸";
    event.x = kDemoStarWellX;
    event.y = kDemoStarWellY;
    EventPage page;
    page.graphicFile = kWellChip;
    page.commands = StarCommands();
    event.pages = {page};
    return event;
}

}  // namespace

bool AddDemoStarWell(GameDescription& game, const std::string& dataFolder) {
    if (game.maps.empty()) return false;
    std::vector<MapEventDef>& village = game.maps[0].map.events;
    village.push_back(StarWell(24));
    return dataFolder.empty() || (WellChip().Save(dataFolder + kWellChip) && StarImage().Save(dataFolder + kStar) &&
                                  GlowImage().Save(dataFolder + kGlow));
}
