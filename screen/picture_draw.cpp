// Placing and drawing one picture for the current frame.
#include <algorithm>
#include <cmath>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/tween.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "screen/game_picture.h"
#include "screen/picture_effect.h"
#include "screen/picture_images.h"
#include "screen/picture_shape.h"
#include "screen/picture_string.h"
#include "screen/screen_mask.h"

namespace {

// Kinds 1 to 4 pick a special mode; 0 and any unknown kind fall back to ordinary alpha blending,
// so a bad value still draws.
BlendMode PictureBlendModes(int kind) {
    switch (kind) {
        case 1: return BlendMode::Add;
        case 2: return BlendMode::Sub;
        case 3: return BlendMode::MulAlpha;
        case 4: return BlendMode::InvSrc;
        default: return BlendMode::Alpha;
    }
}

// The zoom about a point scales the placed box about the point; the offsets then move it.
void ApplyPointZoomAndOffset(const PictureEffectScope& fx, PicturePlacement& at) {
    // A scale of 100 makes k zero, so only the offset is left. With scale 150 and the point at
    // 100, an edge at 120 moves to 130 before the offset is added.
    const double k = (fx.scale - 100) / 100.0;
    auto x = [&](double& v) { v += (v - fx.pointX) * k + fx.offsetX; };
    auto y = [&](double& v) { v += (v - fx.pointY) * k + fx.offsetY; };
    // Edges and centre go through the same formula, so the box grows by the scale while its centre
    // stays in the middle.
    x(at.left), x(at.right), x(at.centerX), y(at.top), y(at.bottom), y(at.centerY);
    for (int i = 0; i < 4; ++i) {
        // Corners in whole numbers, as they were placed.
        at.corners[i] =
            std::trunc(at.corners[i] + std::trunc((at.corners[i] - fx.pointX) * (fx.scale - 100) / 100) + fx.offsetX);
        // The first four entries of corners are x values and the last four are the matching y
        // values, hence the i + 4 and the vertical point and offset.
        at.corners[i + 4] = std::trunc(
            at.corners[i + 4] + std::trunc((at.corners[i + 4] - fx.pointY) * (fx.scale - 100) / 100) + fx.offsetY);
    }
}

}  // namespace

// Works out where the picture goes this frame. The stages build on each other: the effect scope
// alters the tween ends, the box or corners are tweened from them, then come the map scroll, the
// point zoom and offset, and the visibility tests. Each early return leaves before visible is set,
// and Draw skips such a placement. It also records shownBox, shownCorners and the wrap offsets on
// the picture.
PicturePlacement Game_Picture::Place() {
    PicturePlacement at;
    if (hidden || erased) return at;
    // The total is a divisor further down, so it is raised to at least 1 on the picture itself.
    if (total < 1) total = 1;
    const int r = std::max(0, remaining), t = total;
    // This runs before the effect scope copies the picture, so what it changes is part of the
    // saved state and is not undone when the scope ends.
    if (fadingOut) SetPlaceStartsToTargets();
    // From here until the function returns, the picture's position, zoom, angle, opacity and
    // corner fields include the effects. The destructor puts the plain values back on every return
    // path, so tweened reads that should show effects have to come after this line.
    const PictureEffectScope fx(*this);
    const double zx = TweenExactNow(zoomXTarget, zoomXStart, r, t), zy = TweenExactNow(zoomYTarget, zoomYStart, r, t);
    const int angle = TweenNow(angleTarget, angleStart, r, t);
    // Angles are in tenths of a degree: 900 is a quarter turn and 1800 gives pi.
    const double radians = angle * 3.1415926535 / 1800;
    // A tween from 0 to 3600 counts as rotated for its whole length, even at its ends; only a
    // resting angle that is a multiple of a full turn takes the unrotated path.
    at.rotated = !(angleTarget == angleStart && angleTarget % 3600 == 0);
    const long long x1 = static_cast<long long>(xTarget), y1 = static_cast<long long>(yTarget);
    const long long x0 = static_cast<long long>(xStart), y0 = static_cast<long long>(yStart);
    // The unrotated box; rotated pictures keep it as their displayed box.
    const long long off1x = static_cast<long long>(PictureAnchorX(anchor) * cellWidth * zoomXTarget / 100);
    // The start end uses the previous anchor and previous cell size, so a change of image size or
    // anchor is blended into the move instead of jumping. With an anchor fraction of 0.5, a cell
    // 200 wide at zoom 100 gives an offset of 100.
    const long long off0x =
        static_cast<long long>(PictureAnchorX(previousAnchor) * previousCellWidth * zoomXStart / 100);
    const long long off1y = static_cast<long long>(PictureAnchorY(anchor) * cellHeight * zoomYTarget / 100);
    const long long off0y =
        static_cast<long long>(PictureAnchorY(previousAnchor) * previousCellHeight * zoomYStart / 100);
    // A distance past the int range: the change is worked out in 128 bits.
    auto tween = [r, t](long long target, long long start) {
        return static_cast<double>(TweenNow(target, start, r, t));
    };
    // The corner of the box is tweened, not the anchor point: a target x of 300 with offset 100
    // and a start x of 100 with offset 50 moves left from 50 to 200. Right and bottom then follow
    // from the zoom of this frame.
    at.left = tween(x1 - off1x, x0 - off0x);
    at.top = tween(y1 - off1y, y0 - off0y);
    at.right = at.left + zx * cellWidth / 100;
    at.bottom = at.top + zy * cellHeight / 100;
    if (at.rotated) {
        // Top- and bottom-centre pictures of newer data are placed by the top-right corner of
        // their box; the draw call below moves that point back onto the centre.
        const bool edgePoint = (anchor == 5 || anchor == 6) && g_GameInfo.DataVersion() >= kDataVersion2_30;
        // Finds the box's centre from the anchor point: with an anchor fraction of 0, width 100
        // and zoom 200, the centre lies 100 to the right of x. For edgePoint pictures it yields a
        // point half a width further right, at the top of the box, and that half width uses the
        // current cell and target zoom for both ends of the tween.
        auto centre = [&](double x, double y, int a, int w, int h, double zX, double zY, double& cx, double& cy) {
            cx = x + (0.5 - PictureAnchorX(a)) * w * zX / 100;
            cy = y + (0.5 - PictureAnchorY(a)) * h * zY / 100;
            if (edgePoint) {
                cx += cellWidth * zoomXTarget / 200;
                cy = y - PictureAnchorY(a) * h * zY / 100;
            }
        };
        double c1x, c1y, c0x, c0y;
        centre(static_cast<double>(x1), static_cast<double>(y1), anchor, cellWidth, cellHeight, zoomXTarget,
               zoomYTarget, c1x, c1y);
        centre(static_cast<double>(x0), static_cast<double>(y0), previousAnchor, previousCellWidth, previousCellHeight,
               zoomXStart, zoomYStart, c0x, c0y);
        at.centerX = TweenExactNow(c1x, c0x, r, t);
        at.centerY = TweenExactNow(c1y, c0y, r, t);
    }
    if (sizedPicture) {
        // Never turned as a whole: only a tiled window's centre takes the angle.
        const SizedPictureBox box = SizedPictureRect(*this, r, t);
        // The box replaces the one computed above, because the size of these pictures does not
        // come from an image cell and its zoom.
        at.left = box.left, at.right = box.right, at.top = box.top, at.bottom = box.bottom;
        at.rotated = false;
    }
    // Four-corner pictures ignore the x and y position: each corner has its own tween. The corners
    // are then turned about their average point and scaled from it.
    if (fourCorner) {
        long long cx = 0, cy = 0;
        long long xs[4], ys[4];
        for (int k = 0; k < 4; ++k) {
            xs[k] =
                static_cast<long long>(TweenExactNow(std::trunc(cornerXTarget[k]), std::trunc(cornerXStart[k]), r, t));
            ys[k] =
                static_cast<long long>(TweenExactNow(std::trunc(cornerYTarget[k]), std::trunc(cornerYStart[k]), r, t));
            cx += xs[k];
            cy += ys[k];
        }
        cx /= 4;
        cy /= 4;
        for (int k = 0; k < 4; ++k) {
            // At angle 900 a corner 10 to the right of the centre lands 10 below it, and zoom 50
            // then pulls it in to 5 below. Turning comes before scaling, so the horizontal and
            // vertical zooms act along the screen's axes.
            double dx = static_cast<double>(xs[k] - cx), dy = static_cast<double>(ys[k] - cy);
            double rx = std::trunc(cx + dx * std::cos(radians) - dy * std::sin(radians));
            double ry = std::trunc(cy + dx * std::sin(radians) + dy * std::cos(radians));
            at.corners[k] = std::trunc(cx + (rx - cx) * zx / 100);
            at.corners[k + 4] = std::trunc(cy + (ry - cy) * zy / 100);
        }
    }
    // PlaceOnMap adds its shifts to these, so they have to start from zero for each placement.
    wrapOffsetX = wrapOffsetY = 0;
    // This records the place before map scroll and point zoom. Rotated and string pictures keep
    // this box plus the offsets, while plain and sized pictures get the final box further down and
    // four-corner pictures the final corners.
    std::copy(std::begin(at.corners), std::end(at.corners), shownCorners);
    shownBox[0] = at.left;
    shownBox[1] = at.right;
    shownBox[2] = at.top;
    shownBox[3] = at.bottom;
    // A string picture goes to its own placing function and never reaches PlaceOnMap, even if it
    // is map-fixed.
    if (stringPicture) {
        PlaceStringPicture(*this, r, t, angle, fx);
    } else if (mapFixed) {
        PlaceOnMap(at);
    }
    // Coming after the map scroll, the zoom point is measured on the screen, not on the map.
    ApplyPointZoomAndOffset(fx, at);
    if ((at.rotated || stringPicture) && !fourCorner) {
        shownBox[0] += fx.offsetX;
        shownBox[1] += fx.offsetX;
        shownBox[2] += fx.offsetY;
        shownBox[3] += fx.offsetY;
    }
    if (!at.rotated && !fourCorner && !stringPicture) {
        shownBox[0] = at.left;
        shownBox[1] = at.right;
        shownBox[2] = at.top;
        shownBox[3] = at.bottom;
    }
    if (fourCorner) std::copy(std::begin(at.corners), std::end(at.corners), shownCorners);

    // Visibility.
    const bool image = !stringPicture && !sizedPicture;
    const size_t cells = subImages.size();
    // Pattern numbers count from 1, and a running cell effect overrides the picture's own. A
    // negative number turns into a huge unsigned one and is cut to the last cell: -1 with 10 cells
    // gives 10. Zero, or an empty cell list, ends in the return below, which keeps Draw's index in
    // range.
    unsigned pattern = static_cast<unsigned>(effects.cellFrames > 0 ? effects.cellOverride : patternTarget);
    if (pattern > cells) pattern = static_cast<unsigned>(cells);
    if (image && pattern < 1) return at;
    if (TweenNow(opacityTarget, opacityStart, r, t) < 1) return at;
    const int s = std::max(g_ScreenScale, 1);
    // Boxes are still unscaled here, since Draw multiplies by the screen scale, so the screen size
    // is divided down to match. The test below takes min and max of the edges because a negative
    // zoom swaps them.
    const int gameWidth = g_ScreenWidth / s, gameHeight = g_ScreenHeight / s;
    // Large pictures are clipped by the drawing layer, never squeezed into a clamped box.
    if (image && !at.rotated && !fourCorner &&
        (std::min(at.left, at.right) > gameWidth || std::min(at.top, at.bottom) > gameHeight ||
         std::max(at.left, at.right) < 0 || std::max(at.top, at.bottom) < -10))
        return at;

    // What the draw needs of the values the effects change for this frame only.
    at.visible = true;
    at.pattern = pattern;
    at.angle = angle;
    at.zoomX = zx;
    at.zoomY = zy;
    // Older data has one zoom for both axes: the horizontal one, unless it is 100, in which case
    // the vertical one. So 120 by 150 gives 120 and 100 by 150 gives 150, chosen separately for
    // each end of the tween.
    at.legacyZoom = TweenExactNow(zoomXTarget == 100 ? zoomYTarget : zoomXTarget,
                                  zoomXStart == 100 ? zoomYStart : zoomXStart, r, t);
    at.pointScale = fx.scale;
    std::copy(std::begin(fx.colorOffset), std::end(fx.colorOffset), at.colorOffset);
    // A fade-out runs straight down from the target: 5 of 20 frames left with target 200 gives 50.
    // The product is taken in 64 bits so that it cannot overflow.
    at.opacity = fadingOut ? static_cast<int>(static_cast<long long>(r) * opacityTarget / t)
                           : static_cast<int>(TweenExactNow(opacityTarget, opacityStart, r, t));
    return at;
}

// Draws what Place worked out for this frame. The effect scope has ended by now, so zoom, angle,
// opacity and colour offsets must come from the placement, not from the picture's fields. Drawing
// state is set first, the cell is drawn once or twice, and the state is put back.
void Game_Picture::Draw(const PicturePlacement& at) {
    if (!at.visible) return;
    const int r = std::max(0, remaining), t = std::max(total, 1);
    const bool image = !stringPicture && !sizedPicture;
    const int s = std::max(g_ScreenScale, 1);
    if (g_ScreenMask.active == 1) {
        // Any flag other than -1, 0 or 1 leaves the mask use as it was.
        if (maskFlag == -1 || maskFlag == 0) SetMaskUse(false);
        if (maskFlag == 1) SetMaskUse(true);
    }
    const int savedSampling = GetDrawSampling();
    if (nearestFilter == 1) SetDrawSampling(0);
    const int param = at.opacity;
    // The opacity is stored as computed; the clamp to 0 to 255 is applied only where it is handed
    // to the blend mode.
    currentOpacity = param;
    int base[3], first[3];
    bool secondPass = false;
    for (int k = 0; k < 3; ++k) {
        base[k] = static_cast<int>(TweenExactNow(brightTarget[k], brightStart[k], r, t));
        // The first pass can darken but not exceed full brightness: a base of -55 gives 200, while
        // 0 and 100 both give 255. What lies above normal is left to the second pass.
        first[k] = std::min(base[k] + 255 + at.colorOffset[k], 255);
        if (number < 0 && g_GameInfo.DataVersion() >= kDataVersion3_06) {
            // Only a negative screen tone has an effect here: -55 scales a full 255 down to 200,
            // and a positive tone leaves the value alone.
            int tone = g_CoreState.systemState.screenTone[k];
            first[k] = first[k] * (tone <= 0 ? tone + 255 : 255) / 255;
        }
        // Both ends of the tween are tested, not the current value, and one bright channel is
        // enough. Channels that are not above normal add zero in that pass.
        if (brightTarget[k] + at.colorOffset[k] >= 1 || brightStart[k] + at.colorOffset[k] >= 1) secondPass = true;
    }
    int cell = image ? subImages[at.pattern - 1] : -1;
    int ownCut = -1;  // a cut of a filtered copy's cell, which no registry entry keeps
    if (image && cutSwitch == 1) {
        // A cut found in the registry is shared and must not be deleted here. Only when none is
        // returned does the picture derive its own, which is released after the last pass.
        int shared = CutPictureCell(cell, cutX, cutY, cutWidth, cutHeight);
        cell = shared != -1 ? shared : (ownCut = DeriveSubImage(cell, cutX, cutY, cutWidth, cutHeight));
    }
    // Runs once per pass, with only blend mode and brightness differing between calls. The order
    // of the tests matters: sized, string and four-corner pictures must be caught before the
    // rotation test, since they do not use it.
    auto drawCell = [&]() {
        if (sizedPicture) {
            DrawSizedPicture(*this, SizedPictureBox{at.left, at.right, at.top, at.bottom}, at.angle);
        } else if (stringPicture) {
            DrawStringPicture(*this, at.angle, at.zoomX, at.zoomY, at.pointScale);
        } else if (fourCorner) {
            // The corners are passed in the order 0, 1, 3, 2, which differs from the order they
            // are stored in.
            DrawImageQuad(s * at.corners[0], s * at.corners[4], s * at.corners[1], s * at.corners[5], s * at.corners[3],
                          s * at.corners[7], s * at.corners[2], s * at.corners[6], cell, true);
        } else if (!at.rotated) {
            // A box less than a pixel wide or high draws nothing; the absolute values let a box
            // with swapped edges through.
            if (std::abs(at.right - at.left) < 1 || std::abs(at.bottom - at.top) < 1) return;
            // Converting a double outside the int range is undefined in C++, so huge zooms are
            // limited before the cast.
            auto clampPx = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
            DrawImageStretched(clampPx(s * at.left), clampPx(s * at.top), clampPx(s * at.right), clampPx(s * at.bottom),
                               cell, true);
        } else if (g_GameInfo.DataVersion() < kDataVersion2_30) {
            // Zoom percent becomes a factor and takes in the screen scale: 150 at scale 2 gives
            // 3.0, and a point scale of 50 halves that to 1.5.
            const double zoom = at.legacyZoom * 0.01 * s;
            DrawImageRotated(s * at.centerX, s * at.centerY, zoom * at.pointScale / 100,
                             at.angle * 0.0017453292519444446, cell, true);
        } else {
            double zoomX = at.zoomX * 0.01 * s * at.pointScale / 100, zoomY = at.zoomY * 0.01 * s * at.pointScale / 100;
            double ox = 0, oy = 0;
            // Undoes the shift Place made for these anchors: its point is half a width too far
            // right and at the top of the box, so a cell 100 wide at factor 1 moves back by 50.
            if (anchor == 5 || anchor == 6) {
                ox = std::trunc(-cellWidth * zoomX * 0.5);
                oy = std::trunc(cellHeight * zoomY * 0.5);
            }
            // The turning point is the cell's centre in whole pixels.
            const int halfWidth = cellWidth / 2, halfHeight = cellHeight / 2;
            DrawImageRotatedAt(std::trunc(s * at.centerX + ox), std::trunc(s * at.centerY + oy), halfWidth, halfHeight,
                               zoomX, zoomY, at.angle * 0.0017453292519444446, cell, true);
        }
    };
    SetDrawBlendMode(PictureBlendModes(blendKind), std::clamp(param, 0, 255));
    SetDrawBrightness(first[0], first[1], first[2]);
    drawCell();
    if (secondPass) {
        // The part above normal is drawn again additively whatever the picture's own blend kind: a
        // base of 100 adds the image at brightness 100 over the full-brightness first pass.
        SetDrawBrightness(std::max(0, base[0] + at.colorOffset[0]), std::max(0, base[1] + at.colorOffset[1]),
                          std::max(0, base[2] + at.colorOffset[2]));
        SetDrawBlendMode(BlendMode::Add, std::clamp(param, 0, 255));
        drawCell();
    }
    // Blend mode and brightness are shared drawing state, so they go back to neutral for whatever
    // is drawn next.
    SetDrawBlendMode(BlendMode::None, 255);
    SetDrawBrightness(255, 255, 255);
    if (nearestFilter == 1) SetDrawSampling(savedSampling);
    if (ownCut != -1) DeleteImage(ownCut);
}

// Map-fixed pictures scroll with the view and, on a looping map, wrap around to stay in sight.
void Game_Picture::PlaceOnMap(PicturePlacement& at) {
    // The view is kept in quarter pixels; pictures move by whole ones.
    const int viewLeft = g_WorldState.currentMap.viewX / 4, viewTop = g_WorldState.currentMap.viewY / 4;
    const double vx = viewLeft, vy = viewTop;
    at.left -= vx;
    at.right -= vx;
    at.top -= vy;
    at.bottom -= vy;
    at.centerX -= vx;
    at.centerY -= vy;
    for (int k = 0; k < 4; ++k) {
        at.corners[k] -= vx;
        at.corners[k + 4] -= vy;
    }
    // A four-corner picture whose centre lies on the top margin is wrapped down; on the left
    // margin, and any other picture's edge there, it stays.
    auto wrap = [&](bool loop, bool centreOnMarginWraps, int tiles, int screen, double& lo, double& hi, double& centre,
                    double* cs, int& offset) {
        // Without looping, or with no tiles, nothing shifts; a size of zero could not bring a
        // picture back into view.
        if (!loop || tiles <= 0) return;
        const double size = static_cast<double>(tiles) * g_TileSize;
        // When the map is smaller than the screen, the margin is the gap on one side: a 640 pixel
        // map on an 800 pixel screen leaves 80. Otherwise it is zero.
        const double margin = std::max(0.0, (screen - size) / 2);
        // Two passes move a picture by at most two map lengths. With map and screen both 640, an
        // edge at -700 goes to -60 and then to 580; anything further out stays out of sight.
        for (int pass = 0; pass < 2; ++pass) {
            const double probe = fourCorner ? (cs[0] + cs[1] + cs[2] + cs[3]) / 4 : lo;
            const bool before = fourCorner && centreOnMarginWraps ? probe <= -margin : probe < -margin;
            const double shift = before ? size : probe > screen ? -size : 0;
            lo += shift;
            hi += shift;
            centre += shift;
            for (int k = 0; k < 4; ++k) cs[k] += shift;
            // The shifts are summed on the picture, so the wrap applied this frame stays known
            // after placing.
            offset += static_cast<int>(shift);
        }
    };
    wrap(g_WorldState.currentMap.loopHorizontal, false, g_WorldState.currentMap.GetWidth(), g_ScreenWidth, at.left,
         at.right, at.centerX, at.corners, wrapOffsetX);
    // The vertical call gets the second half of the corners, where the y values are, so each axis
    // shifts its own coordinates.
    wrap(g_WorldState.currentMap.loopVertical, true, g_WorldState.currentMap.GetHeight(), g_ScreenHeight, at.top,
         at.bottom, at.centerY, at.corners + 4, wrapOffsetY);
}
