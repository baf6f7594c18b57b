// Placing and drawing string pictures.
#include "screen/picture_string.h"

#include <algorithm>
#include <cmath>

#include "core/process_settings.h"
#include "core/tween.h"
#include "world/current_map.h"
#include "world/world_state.h"

namespace {

// Computes where a string picture's text begins on the screen and passes angle and zoom on to the
// text object. StringPictureOrigin tweens the text box between its start and target states and
// turns it about its centre; PlaceStringPicture then subtracts the map view, wraps on looping maps
// and applies the effect's zoom and offset. Picture values are in game pixels, while the resulting
// origin is in screen pixels, multiplied by g_ScreenScale.
struct Vec {
    double x, y;
};
Vec Turn(Vec v, double c, double s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

// Wraps one axis of a map-fixed origin around a looping map, twice at most.
void Wrap(bool loop, int tiles, int screen, double& origin, int& offset) {
    if (!loop || tiles <= 0) return;
    // The map size is in game pixels but `origin` is in screen pixels, hence the factor s below.
    // With 20 tiles of 32 at scale 2, an origin that is too far left moves by 1280 while `offset`
    // grows by 640.
    const long long size = static_cast<long long>(tiles) * g_TileSize;
    const long long margin = std::max(0LL, (screen - size) / 2);
    const int s = std::max(g_ScreenScale, 1);
    for (int pass = 0; pass < 2; ++pass) {
        if (origin < -margin) {
            origin += static_cast<double>(size * s);
            offset += static_cast<int>(size);
        } else if (origin > screen) {
            origin -= static_cast<double>(size * s);
            offset -= static_cast<int>(size);
        }
    }
}

}  // namespace

TextOrigin StringPictureOrigin(const Game_Picture& p, int r, int t, int angle) {
    const double theta = angle * 3.1415926535 / 1800, c = std::cos(theta), s = std::sin(theta);
    // The turned top-left corner of each state's box.
    auto corner = [&](double x, double y, int anchor, double w, double h) {
        Vec o = Turn({PictureAnchorX(anchor) * w, PictureAnchorY(anchor) * h}, c, s);
        return Vec{std::trunc(x) - o.x, std::trunc(y) - o.y};
    };
    const double w1 = p.cellWidth * p.zoomXTarget / 100, h1 = p.cellHeight * p.zoomYTarget / 100;
    const double w0 = p.previousCellWidth * p.zoomXStart / 100, h0 = p.previousCellHeight * p.zoomYStart / 100;
    const Vec q1 = corner(p.xTarget, p.yTarget, p.anchor, w1, h1);
    const Vec q0 = corner(p.xStart, p.yStart, p.previousAnchor, w0, h0);
    // The corners are tweened rather than the positions, because start and target may have
    // different anchors.
    const Vec q{TweenExactNow(q1.x, q0.x, r, t), TweenExactNow(q1.y, q0.y, r, t)};
    const double w = TweenExactNow(w1, w0, r, t), h = TweenExactNow(h1, h0, r, t);
    // Cancels the anchor's part in the turn, so the box's centre stays where it lies unturned. A
    // 100 x 20 box at (0, 0) with a top-left anchor, turned by 90 degrees, gets its origin at (60,
    // -40).
    const Vec half{(0.5 - PictureAnchorX(p.anchor)) * w, (0.5 - PictureAnchorY(p.anchor)) * h};
    const Vec turned = Turn(half, c, s);
    const double scale = std::max(g_ScreenScale, 1);
    return {scale * (q.x + half.x - turned.x), scale * (q.y + half.y - turned.y)};
}

void PlaceStringPicture(Game_Picture& p, int r, int t, int angle, const PictureEffectScope& fx) {
    TextOrigin o = StringPictureOrigin(p, r, t, angle);
    const int s = std::max(g_ScreenScale, 1);
    if (p.mapFixed) {
        // The view is kept in quarter pixels; the text moves by whole screen pixels.
        const long long viewLeft = static_cast<long long>(g_WorldState.currentMap.viewX) * s / 4;
        const long long viewTop = static_cast<long long>(g_WorldState.currentMap.viewY) * s / 4;
        o.x -= static_cast<double>(viewLeft);
        o.y -= static_cast<double>(viewTop);
        Wrap(g_WorldState.currentMap.loopHorizontal, g_WorldState.currentMap.GetWidth(), g_ScreenWidth, o.x,
             p.wrapOffsetX);
        Wrap(g_WorldState.currentMap.loopVertical, g_WorldState.currentMap.GetHeight(), g_ScreenHeight, o.y,
             p.wrapOffsetY);
    }
    // Zooms about the effect's point: at scale 200 an origin 30 pixels from the point ends up 60
    // away. At 100 only the offset acts.
    o.x += (o.x - static_cast<double>(fx.pointX) * s) * (fx.scale - 100) / 100 + static_cast<double>(s) * fx.offsetX;
    o.y += (o.y - static_cast<double>(fx.pointY) * s) * (fx.scale - 100) / 100 + static_cast<double>(s) * fx.offsetY;
    p.text.originX = static_cast<float>(std::clamp(o.x, -1e9, 1e9));
    p.text.originY = static_cast<float>(std::clamp(o.y, -1e9, 1e9));
}

void DrawStringPicture(Game_Picture& p, int angle, double zoomX, double zoomY, int pointScale) {
    // Both zooms are percentages: zoomX 150 with pointScale 200 gives a factor of 3.
    p.text.Process(true, angle * 0.0017453292519444446, zoomX * 0.01 * pointScale / 100,
                   zoomY * 0.01 * pointScale / 100);
}
