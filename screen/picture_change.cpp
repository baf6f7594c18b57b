// Moves, erases, the delayed-operation queue and the property reads of one picture.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "i18n/message_dictionary.h"
#include "platform/movie.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/tween.h"
#include "data/game_info.h"
#include "interpreter/picture_watch.h"
#include "interpreter/watch_lists.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/game_picture.h"
#include "screen/picture_memory.h"

namespace {

// The queued shows keep the kind of picture they make as their code.
enum DelayedCode {
    // RunDelayed switches on all of these codes, so the three picture kinds must differ from each
    // other and from 1, 2, 3 and 6.
    kShow = kImagePictureKind,
    kShowString = 1,
    kMoveEx = 2,
    kErase = 3,
    kShowSized = kSizedPictureKind,
    kShowCorners = kFourCornerPictureKind,
    kMove = 6
};

void SetBrightness(int (&targets)[3], int color) {
    // The keep bit leaves the targets as they are, so a move can change other settings without
    // touching the colour.
    if (color & kKeepBrightnessBit) return;
    // Three whole percents packed in one number, each turned into a level.
    const int red = color / 65536, green = (color % 65536) / 256, blue = color % 256;
    // 100 percent is neutral and gives 0; 150 gives 127 and 50 gives -127, the fraction being cut
    // off.
    targets[0] = static_cast<int>((red - 100) * 2.55);
    targets[1] = static_cast<int>((green - 100) * 2.55);
    targets[2] = static_cast<int>((blue - 100) * 2.55);
}

// Packs a move for the queue; the caller puts the delay and the code in front. Two coordinates or
// eight, plus nine settings and those two, make the lengths 13 and 19 that RunDelayed checks. The
// order must match MoveArgsFromQueue.
std::vector<int> MoveInts(const PictureMoveArgs& a, bool corners) {
    std::vector<int> ints;
    if (corners) {
        ints.assign(a.corners, a.corners + 8);
    } else {
        ints = {a.x, a.y};
    }
    ints.insert(ints.end(),
                {a.pattern, a.opacity, a.blendKind, a.time, a.zoomX, a.zoomY, a.angle, a.color, a.relative ? 1 : 0});
    return ints;
}

// Reads back what MoveInts packed, starting after the delay and the code. It does not check the
// length itself; RunDelayed does so before calling it.
PictureMoveArgs MoveArgsFromQueue(const std::vector<int>& ints, bool corners) {
    PictureMoveArgs a;
    size_t i = 2;
    if (corners) {
        for (int& c : a.corners) c = ints[i++];
    } else {
        a.x = ints[i++];
        a.y = ints[i++];
    }
    for (int* v : {&a.pattern, &a.opacity, &a.blendKind, &a.time, &a.zoomX, &a.zoomY, &a.angle, &a.color})
        *v = ints[i++];
    a.relative = ints[i] != 0;
    return a;
}

// The angle at the mouse between two vertices; a point on a vertex counts as inside (2 pi).
double AngleBetween(double ux, double uy, double vx, double vy) {
    // The lengths are cut to whole pixels, so the quotient below can leave the range -1 to 1; the
    // clamp keeps acos from returning NaN.
    double lu = std::trunc(std::hypot(ux, uy)), lv = std::trunc(std::hypot(vx, vy));
    if (lu < 1 || lv < 1) return 2 * 3.1415926535;
    return std::acos(std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0));
}

// Seen from a point inside, the edges of a shape span 2 pi in total. The limit is 0.05 below that,
// leaving room for the error of the cut lengths.
constexpr double kInsideSum = 6.233185307;

// Milliseconds: frame time (at least 1 microsecond) x frames / 1000.
int MovieLength(int image) {
    // Multiplied in 64 bits before dividing: 33333 microseconds x 90 frames gives 2999
    // milliseconds.
    const long long frameTime = std::max<long long>(GetMovieFrameTime(image), 1);
    return static_cast<int>(std::min<long long>(frameTime * GetMovieFrameCount(image) / 1000, INT32_MAX));
}

// Adds the angles under which the point sees each edge, including the one from the last vertex
// back to the first. The count must not exceed the three entries of the order.
double AngleSum(const double (&x)[4], const double (&y)[4], const int (&order)[3], int count, double mx, double my) {
    double sum = 0;
    for (int k = 0; k < count; ++k) {
        int a = order[k], b = order[(k + 1) % count];
        sum += AngleBetween(x[a] - mx, y[a] - my, x[b] - mx, y[b] - my);
    }
    return sum;
}

}  // namespace

// Stores an operation for later: ints[0] is the delay and ints[1] the code. The two lists run in
// parallel, one text entry per operation, so they must always grow and shrink together.
void Game_Picture::Queue(const std::string& text, std::vector<int> ints) {
    const int code = ints.size() >= 2 ? ints[1] : -1;
    // The trace kinds are 1 for a move, 2 for an erase and 0 for everything else.
    const int kind = code == kMoveEx || code == kMove ? 1 : code == kErase ? 2 : 0;
    const std::string trace = PictureWatchText(number, kind);
    // A loop queuing without end is stopped at the bound like any show.
    constexpr size_t kEntryBytes = 2 * sizeof(std::vector<int>) + sizeof(std::string) + 64;
    // When the memory is refused the operation is dropped before either list has changed.
    if (!TakePictureMemory(kEntryBytes + ints.size() * sizeof(int) + text.size() + trace.size())) return;
    delayedOperations.push_back(std::move(ints));
    // The trace is stored as a second text just when there is one; Update tells this by the size.
    delayedTexts.push_back(trace.empty() ? std::vector<std::string>{text} : std::vector<std::string>{text, trace});
}

// Unpacks a due operation and calls the method that queued it. Each length is checked first,
// because the unpacking reads by fixed index; an entry of another length is dropped.
void Game_Picture::RunDelayed(const std::vector<int>& ints, const std::string& text) {
    const int code = ints.size() >= 2 ? ints[1] : -1;
    switch (code) {
        case kShow:
        case kShowSized:
            if (ints.size() == ShowQueueLength(false)) Show(ShowArgsFromQueue(ints, text));
            break;
        case kShowCorners:
            if (ints.size() == ShowQueueLength(true)) ShowFourCorner(ShowArgsFromQueue(ints, text));
            break;
        case kShowString:
            if (ints.size() == 14) ShowString(StringShowArgsFromQueue(ints, text));
            break;
        case kMoveEx:
            if (ints.size() == 13) MoveEx(MoveArgsFromQueue(ints, false));
            break;
        case kMove:
            if (ints.size() == 19) Move(MoveArgsFromQueue(ints, true));
            break;
        case kErase:
            // The entry is delay, code, time, colour; the delay is passed as 0 so that the erase
            // starts now.
            if (ints.size() == 4) Erase(ints[2], 0, ints[3]);
            break;
        default: break;  // no such operation: dropped
    }
}

// Makes the present state of a running change the start of the next one, so the picture goes on
// from where it is. It reads the old targets and must therefore run before new ones are set.
void Game_Picture::TakeOverChange(bool corners) {
    // Counts the current update as passed: with 2 left and a divider of 2 nothing remains, and the
    // starts jump to the targets.
    remaining = std::max(remaining - g_UpdateDivider, -1);
    if (remaining < 1) {
        SetStartsToTargets();
    } else if (!corners) {
        xStart = std::trunc(TweenExactNow(xTarget, xStart, remaining, total));
        yStart = std::trunc(TweenExactNow(yTarget, yStart, remaining, total));
        opacityStart = TweenNow(opacityTarget, opacityStart, remaining, total);
        angleStart = TweenNow(angleTarget, angleStart, remaining, total);
        for (int k = 0; k < 3; ++k) brightStart[k] = TweenNow(brightTarget[k], brightStart[k], remaining, total);
        zoomXStart = TweenExactNow(zoomXTarget, zoomXStart, remaining, total);
        zoomYStart = TweenExactNow(zoomYTarget, zoomYStart, remaining, total);
    } else {
        // Position, zoom, opacity and the rest are handled there for a picture with corners.
        CaptureCornerStarts();
    }
    previousAnchor = anchor;
}

// Pattern, opacity, blend, zoom, angle and colour of a move, with their keep values.
static void ApplyMoveSettings(Game_Picture& p, const PictureMoveArgs& a) {
    if (a.pattern != kKeepPictureValue) p.patternTarget = a.pattern;
    if (a.opacity != kKeepPictureValue) p.opacityTarget = a.opacity;
    // The blend kind has no start value and changes at once, not over the time of the move.
    if (a.blendKind != kKeepBlendKind) p.blendKind = a.blendKind;
    // Zoom is taken as a pair: a keep value on either axis leaves both as they are.
    if (a.zoomX != kKeepPictureValue && a.zoomY != kKeepPictureValue) {
        p.zoomXTarget = a.zoomX;
        p.zoomYTarget = a.zoomY;
    }
    if (a.angle != kKeepPictureValue) p.angleTarget = a.angle;
    SetBrightness(p.brightTarget, a.color);
}

// Moves the picture by a single position. A delayed move is queued with its arguments unresolved,
// so a relative one counts from where the picture is when it runs.
void Game_Picture::MoveEx(const PictureMoveArgs& a) {
    if (a.delay >= 1) {
        std::vector<int> ints = MoveInts(a, false);
        ints.insert(ints.begin(), {a.delay, kMoveEx});
        Queue(std::string(), std::move(ints));
        return;
    }
    TakeOverChange(fourCorner != 0);
    if (!fourCorner) {
        // The start was just set to the position now, so a move relative to a running one does not
        // count from that one's target.
        xTarget = a.relative ? a.x + xStart : a.x;
        yTarget = a.relative ? a.y + yStart : a.y;
    } else if (a.relative) {
        // The same shift for each corner keeps the shape.
        for (int k = 0; k < 4; ++k) {
            cornerXTarget[k] = cornerXStart[k] + a.x;
            cornerYTarget[k] = cornerYStart[k] + a.y;
        }
    } else {
        double sx = 0, sy = 0;
        for (int k = 0; k < 4; ++k) {
            sx += cornerXStart[k];
            sy += cornerYStart[k];
        }
        // An absolute move brings the mean of the corners to the given point: corners at x 10, 50,
        // 10, 50 have the mean 30, so a move to 100 shifts each by 70.
        double dx = a.x - std::trunc(sx / 4), dy = a.y - std::trunc(sy / 4);
        for (int k = 0; k < 4; ++k) {
            cornerXTarget[k] = cornerXStart[k] + dx;
            cornerYTarget[k] = cornerYStart[k] + dy;
        }
    }
    ApplyMoveSettings(*this, a);
    if (stringPicture) {
        // The font size, faces or thickness may have changed since the text was measured.
        int width = 0, height = 0;
        text.Measure(width, height);
        cellWidth = width;
        cellHeight = height;
    } else if (!sizedPicture && !CheckPattern()) {
        return;
    }
    // Set last, as TakeOverChange needed the clock of the old change.
    remaining = total = a.time;
}

// Moves the four corners one by one, turning an ordinary picture into a four-corner one on its
// first such move.
void Game_Picture::Move(const PictureMoveArgs& a) {
    if (a.delay >= 1) {
        std::vector<int> ints = MoveInts(a, true);
        ints.insert(ints.begin(), {a.delay, kMove});
        Queue(std::string(), std::move(ints));
        return;
    }
    // String and sized pictures are not given corners; the first corner serves as their position.
    if (stringPicture || sizedPicture) {
        PictureMoveArgs plain = a;
        plain.x = a.corners[0];
        plain.y = a.corners[1];
        MoveEx(plain);
        return;
    }
    // Must come before TakeOverChange: it works out the box with the old clock and gives the
    // corners values to start from.
    if (!fourCorner) TakeBoxAsCorners();
    TakeOverChange(true);
    for (int k = 0; k < 4; ++k) {
        // The corners arrive as x, y pairs, so corner 2 is read from entries 4 and 5.
        cornerXTarget[k] = a.corners[k * 2] + (a.relative ? cornerXStart[k] : 0);
        cornerYTarget[k] = a.corners[k * 2 + 1] + (a.relative ? cornerYStart[k] : 0);
    }
    ApplyMoveSettings(*this, a);
    // A move refused for its pattern leaves an ordinary picture ordinary.
    if (!CheckPattern()) return;
    remaining = total = a.time;
    fourCorner = 1;
}

// The box of the picture now, in its own coordinates (map pixels for a map-fixed picture, whose
// view is taken off when it is drawn), unturned and without effects, becomes its four corners.
void Game_Picture::TakeBoxAsCorners() {
    // Half a pixel more on the right and bottom edges when game pixels are screen pixels.
    const double s = g_ScreenScale == 1 ? 0.5 : 0;
    auto edge = [this](double target, double start) { return TweenExactNow(target, start, remaining, total); };
    // The left edge is the position less the anchor's share of the zoomed width: at x 200, an
    // anchor factor of 0.5, a width of 80 and a zoom of 50 percent it is 180. The start side uses
    // the previous anchor and cell size, which belong to the state the change began with.
    const double left = edge(xTarget - PictureAnchorX(anchor) * cellWidth * zoomXTarget / 100,
                             xStart - PictureAnchorX(previousAnchor) * previousCellWidth * zoomXStart / 100);
    const double top = edge(yTarget - PictureAnchorY(anchor) * cellHeight * zoomYTarget / 100,
                            yStart - PictureAnchorY(previousAnchor) * previousCellHeight * zoomYStart / 100);
    const double right = left + edge(zoomXTarget, zoomXStart) * cellWidth / 100 + s;
    const double bottom = top + edge(zoomYTarget, zoomYStart) * cellHeight / 100 + s;
    const double box[4] = {std::trunc(left), std::trunc(right), std::trunc(top), std::trunc(bottom)};
    std::copy(std::begin(box), std::end(box), shownBox);
    // Corner order is top-left, top-right, bottom-left, bottom-right.
    const double xs[4] = {box[0], box[1], box[0], box[1]};
    const double ys[4] = {box[2], box[2], box[3], box[3]};
    for (int k = 0; k < 4; ++k) {
        // Start and target are equal, so the corners stand still whatever is left of the old
        // change.
        cornerXTarget[k] = cornerXStart[k] = xs[k];
        cornerYTarget[k] = cornerYStart[k] = ys[k];
    }
}

void Game_Picture::Erase(int time, int delay, int color) {
    if (delay >= 1) {
        Queue(std::string(), {delay, kErase, time, color});
        return;
    }
    // A fade already running keeps its time and colour; a second erase changes nothing.
    if (fadingOut) return;
    SetPlaceStartsToTargets();
    remaining = total = time;
    // The colour fades from the last move's final value. This must be copied before SetBrightness
    // overwrites the targets.
    for (int k = 0; k < 3; ++k) brightStart[k] = brightTarget[k];
    SetBrightness(brightTarget, color);
    fadingOut = 1;
    // Without a fade time the picture is gone at once, not at the next update.
    if (time <= 0) FinishPictureErase();
}

// Position, zoom, angle and corners: a fade restarts the change clock for opacity and colour only,
// so the picture stays where its last move put it instead of playing that move again.
void Game_Picture::SetPlaceStartsToTargets() {
    xStart = xTarget;
    yStart = yTarget;
    zoomXStart = zoomXTarget;
    zoomYStart = zoomYTarget;
    angleStart = angleTarget;
    for (int k = 0; k < 4; ++k) {
        cornerXStart[k] = cornerXTarget[k];
        cornerYStart[k] = cornerYTarget[k];
    }
}

void Game_Picture::FinishPictureErase() {
    RemovePictureFilters();
    // Also at once: an image that no picture shows any more is freed by the next purge, so
    // erased pictures never hold sprites that refuse new ones.
    if (!fileName.empty()) {
        // The name is noted for the purge, with this picture as the one that released it.
        g_ReleasedImageNames[fileName] = 1;
        g_ReleasedImageOwners[fileName] = number;
    }
    erased = 1;
    hidden = 1;
    // The handles are just forgotten, not deleted here; freeing the image is left to the purge.
    imageHandle = 0;
    previousImageHandle = 0;
}

// Runs the due operations first, then advances text, effects, movie and the change clock, so a
// move that becomes due is already counted down in the same update.
void Game_Picture::Update() {
    for (size_t i = 0; i < delayedOperations.size();) {
        // The delay is tested before it is lowered: a delay of 5 with a divider of 2 goes 3, 1, -1
        // and runs on the fourth update.
        if (delayedOperations[i].empty() || delayedOperations[i][0] >= 1) {
            if (!delayedOperations[i].empty()) delayedOperations[i][0] -= g_UpdateDivider;
            ++i;
            continue;
        }
        std::vector<int> ints = std::move(delayedOperations[i]);
        std::string text = delayedTexts[i].empty() ? std::string() : delayedTexts[i][0];
        const std::string trace = delayedTexts[i].size() > 1 ? delayedTexts[i][1] : std::string();
        // The entry leaves both lists before it runs. The next one slides into index i, so i is
        // not advanced.
        delayedOperations.erase(delayedOperations.begin() + static_cast<std::ptrdiff_t>(i));
        delayedTexts.erase(delayedTexts.begin() + static_cast<std::ptrdiff_t>(i));
        // Queued operations run without a delay, so none can add to the queue while it runs.
        RunDelayed(ints, text);
        // The trace made when the operation was queued tells where it came from.
        if (!trace.empty() && g_IsTestPlay == 1 && g_DebugWindowOpen == 1) AppendDebugTextLine(trace);
    }
    if (stringPicture) text.AdvanceReveal();
    AdvanceEffects();
    AdvanceMovie();
    if (fadingOut) {
        // A finished fade goes on counting down, so the subtraction is done in 64 bits and held at
        // the smallest int instead of wrapping.
        long long left = static_cast<long long>(remaining) - g_UpdateDivider;
        remaining = static_cast<int>(std::max<long long>(left, INT32_MIN));
        // The erased test makes the fade finish once, though this branch is still taken
        // afterwards.
        if (remaining <= 0 && !erased) FinishPictureErase();
    } else {
        // Without a fade the clock rests at -1.
        remaining = std::max(remaining - g_UpdateDivider, -1);
    }
}

int Game_Picture::GetProperty(int type) {
    // An idle clock stands at -1 and the total can be 0; these bounds keep both usable for the
    // tweens.
    const int r = std::max(remaining, 0), t = std::max(total, 1);
    // The view position is divided by 4 to get pixels: 130 becomes 32.
    const int vx = mapFixed ? g_WorldState.currentMap.viewX / 4 : 0,
              vy = mapFixed ? g_WorldState.currentMap.viewY / 4 : 0;
    // The mean of the four corners, in whole pixels.
    auto cornerMean = [&](const double(&targets)[4], const double(&starts)[4]) {
        double s = 0;
        // The sum is cut to a whole number after each corner, not once at the end.
        for (int k = 0; k < 4; ++k) s = std::trunc(s + TweenExactNow(targets[k], starts[k], r, t));
        return static_cast<long long>(s) / 4;
    };
    // Clamped before the cast, because casting a double outside the int range is undefined.
    auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); };
    auto corner = [&](const double(&targets)[4], const double(&starts)[4], int k, int view) {
        // -1 stands for a picture without corners, but a real corner can also lie at -1.
        if (!fourCorner) return -1;
        return clampInt(std::trunc(TweenExactNow(targets[k], starts[k], r, t)) - view);
    };
    switch (type) {
        case 0:
            if (fourCorner)
                return clampInt(static_cast<double>(cornerMean(cornerXTarget, cornerXStart)) + wrapOffsetX - vx);
            return clampInt(std::trunc(TweenExactNow(xTarget, xStart, r, t) - vx + wrapOffsetX));
        case 1:
            if (fourCorner)
                return clampInt(static_cast<double>(cornerMean(cornerYTarget, cornerYStart)) + wrapOffsetY - vy);
            return clampInt(std::trunc(TweenExactNow(yTarget, yStart, r, t) - vy + wrapOffsetY));
        // A sized picture reports its size at the target zoom, even while the zoom is still
        // changing; other pictures report the cell without zoom.
        case 2: return sizedPicture ? clampInt(std::trunc(columns * zoomXTarget / 100)) : cellWidth;
        case 3: return sizedPicture ? clampInt(std::trunc(rows * zoomYTarget / 100)) : cellHeight;
        case 4: return patternTarget;
        case 5: return TweenNow(opacityTarget, opacityStart, r, t);
        case 6: return TweenNow(angleTarget, angleStart, r, t);
        case 7: {
            double zx = TweenExactNow(zoomXTarget, zoomXStart, r, t);
            // One number for two axes: the horizontal zoom, or the vertical one when the
            // horizontal is exactly 100. Zooms of 100 and 50 give 50, while 80 and 50 give 80.
            return clampInt(std::trunc(zx == 100.0 ? TweenExactNow(zoomYTarget, zoomYStart, r, t) : zx));
        }
        // The hit test works on an erased picture's old box too, so erased is asked first.
        case 8: return !erased && ContainsPoint(g_CoreState.inputState.mouseX, g_CoreState.inputState.mouseY) ? 1 : 0;
        case 9: return erased || (fadingOut && remaining <= 0) ? 0 : 1;
        case 11: return clampInt(std::trunc(TweenExactNow(zoomXTarget, zoomXStart, r, t)));
        case 12: return clampInt(std::trunc(TweenExactNow(zoomYTarget, zoomYStart, r, t)));
        case 13: return corner(cornerXTarget, cornerXStart, 0, vx);
        case 14: return corner(cornerYTarget, cornerYStart, 0, vy);
        case 15: return corner(cornerXTarget, cornerXStart, 1, vx);
        case 16: return corner(cornerYTarget, cornerYStart, 1, vy);
        case 17: return corner(cornerXTarget, cornerXStart, 2, vx);
        case 18: return corner(cornerYTarget, cornerYStart, 2, vy);
        case 19: return corner(cornerXTarget, cornerXStart, 3, vx);
        case 20: return corner(cornerYTarget, cornerYStart, 3, vy);
        case 10: {
            if (!stringPicture) return -1;
            // Tells whether the string is fully shown. The position is set back by divider x speed
            // / 30 and forward by 1; at speed 30 and divider 1 these cancel, so a text of 20 bytes
            // is complete at 20.
            const double shown = std::trunc(text.revealPos) + text.uncountedBytes -
                                 std::max(g_UpdateDivider, 1) * text.revealSpeed / 30 + 1.0;
            return shown >= static_cast<double>(text.workText.size()) ? 1 : 0;
        }
        case 21: {
            // With a length of 2999, a stopped movie at 2980 is 19 short and reports 2999.
            const int position = TellMoviePosition(imageHandle), length = MovieLength(imageHandle);
            // A movie stopped just short of its end counts as at its end.
            return playing == 0 && length > 0 && length - static_cast<long long>(position) <= 24 ? length : position;
        }
        case 22: return MovieLength(imageHandle);
        default: return -1;
    }
}

// Hit test in screen coordinates. Place runs first because the box and corners it tests are those
// the picture is shown with.
bool Game_Picture::ContainsPoint(int mx, int my) {
    Place();
    const int r = std::max(remaining, 0), t = std::max(total, 1);
    // Angles are in tenths of a degree: 900 is a quarter turn.
    const double a = TweenNow(angleTarget, angleStart, r, t) * 3.1415926535 / 1800;
    const double left = shownBox[0], right = shownBox[1], top = shownBox[2], bottom = shownBox[3];
    // The exact shape is tested from data version 2.30 on; older data and sized pictures use the
    // upright rectangles at the end.
    if (g_GameInfo.DataVersion() >= kDataVersion2_30 && !sizedPicture && (fourCorner || a != 0)) {
        if (fourCorner) {
            // Around the quadrilateral: top-left, top-right, bottom-right, bottom-left.
            const double x[4] = {shownCorners[0], shownCorners[1], shownCorners[3], shownCorners[2]};
            const double y[4] = {shownCorners[4], shownCorners[5], shownCorners[7], shownCorners[6]};
            // These are all the triangles four points can form, and a hit in one is enough. A
            // quadrilateral with a dent is therefore also hit inside the dent.
            static const int kTriangles[4][3] = {{0, 2, 3}, {0, 1, 2}, {1, 2, 3}, {3, 0, 1}};
            for (const auto& tri : kTriangles)
                if (AngleSum(x, y, tri, 3, mx, my) > kInsideSum) return true;
            return false;
        }
        // The turn is about the centre of the box, cut to whole pixels.
        const double cx = std::trunc((left + right) / 2), cy = std::trunc((top + bottom) / 2);
        const double bx[4] = {left, right, right, left}, by[4] = {top, top, bottom, bottom};
        double x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            // With y pointing down, a positive angle turns clockwise: a point 10 to the right of
            // the centre lands 10 below it after a quarter turn.
            x[k] = cx + (bx[k] - cx) * std::cos(a) - (by[k] - cy) * std::sin(a);
            y[k] = cy + (bx[k] - cx) * std::sin(a) + (by[k] - cy) * std::cos(a);
        }
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += AngleBetween(x[k] - mx, y[k] - my, x[(k + 1) % 4] - mx, y[(k + 1) % 4] - my);
        // A turned rectangle has no dents, so one sum around its four edges decides.
        return sum > kInsideSum;
    }
    if (fourCorner) {
        // The upright rectangle around the corners: x values in the first four entries, y values
        // in the last four.
        const double* xs = shownCorners;
        const double* ys = shownCorners + 4;
        return mx >= *std::min_element(xs, xs + 4) && mx <= *std::max_element(xs, xs + 4) &&
               my >= *std::min_element(ys, ys + 4) && my <= *std::max_element(ys, ys + 4);
    }
    // The edges can be swapped, as with a negative zoom, so they are sorted first; points on an
    // edge count as inside.
    return mx >= std::min(left, right) && mx <= std::max(left, right) && my >= std::min(top, bottom) &&
           my <= std::max(top, bottom);
}
