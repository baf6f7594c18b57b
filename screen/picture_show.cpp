// The show forms: a new source and new settings reached over the given time from the state in
// which the picture is now.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/long_work.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "core/tween.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/screen_captures.h"
#include "world/world_state.h"
#include "screen/game_picture.h"
#include "screen/picture_images.h"
#include "screen/picture_list.h"
#include "screen/picture_movie.h"

// Puts an image, shape, screenshot, four-cornered image or string into a picture and sets up the
// change from what is shown now to the new settings. A call with a delay of 1 or more is only
// flattened into integers and queued; the queue readers rebuild the arguments in the same order.
// An immediate call resets old state, converts map-fixed coordinates, takes in the source, freezes
// the starts where the running change stands, then writes the new targets and restarts the time.
// The capture reads the old targets and remaining time, so it has to come before the new settings.
std::map<std::string, int> g_ReleasedImageNames;
// Number of the picture that last gave up the name through ReleaseHeldName. A later show of that
// name removes only its entry in g_ReleasedImageNames.
std::map<std::string, int> g_ReleasedImageOwners;

namespace {

// Both limits are exclusive: a count equal to the limit is already refused, so 100 x 100 cells
// fail and 99 x 101 = 9999 pass.
constexpr long long kMaxCells = 10000;
constexpr long long kMaxSprites = 32000;

// Decimal integer as C's atoi reads it (blanks, sign, digits), saturated to the int range.
int ReadNumber(const std::string& text, size_t at) {
    // An offset at or past the end reads as 0, so callers may pass the position after a separator
    // without checking it.
    if (at >= text.size()) return 0;
    long long value = std::strtoll(text.c_str() + at, nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

struct AnchorOffset {
    int x, y;
};
// Distance from the top-left corner of a w x h box to its anchor point; an unlisted anchor counts
// as the top-left corner. Halves are integer divisions, so a width of 5 has its centre at 2.
AnchorOffset OffsetOf(int anchor, int w, int h) {
    switch (anchor) {
        case 1: return {w / 2, h / 2};
        case 2: return {0, h};
        case 3: return {w, 0};
        case 4: return {w, h};
        case 5: return {w / 2, 0};
        case 6: return {w / 2, h};
        default: return {0, 0};
    }
}

// Takes one base-256 digit of the packed colour and maps it so that 100 is neutral: 100 gives 0,
// 150 gives 127 and 50 gives -127, with fractions cut toward zero.
int Channel(int color, int shift) {
    int p = shift == 16 ? color / 65536 : shift == 8 ? (color % 65536) / 256 : color % 256;
    return static_cast<int>((p - 100) * 2.55);
}

// Shape texts of sized pictures; false after the shape error.
bool ReadShapeText(Game_Picture& p, const std::string& s) {
    auto begins = [&](const char* word) { return s.compare(0, std::char_traits<char>::length(word), word) == 0; };
    bool frame = true;
    if (begins("<SQUARE>")) {
        p.shapeKind = 0;
    } else if (begins("<LINE>")) {
        p.shapeKind = 1;
        frame = false;
    } else if (begins("<CIRCLE>")) {
        p.shapeKind = 2;
    } else if (begins("<TRI-")) {
        p.shapeKind = 3;
        static const char* const kDirections[] = {"DOWN>", "LEFT>", "RIGHT>", "UP>"};
        bool known = false;
        for (int d = 0; d < 4 && !known; ++d) {
            // The five characters of "<TRI-" have matched already, so position 5 is within the
            // text or at its end and compare cannot throw. DOWN, LEFT, RIGHT and UP become 1 to 4.
            if (s.compare(5, std::char_traits<char>::length(kDirections[d]), kDirections[d]) == 0) {
                p.shapeParameter = d + 1;
                known = true;
            }
        }
        // An unknown direction is reported, but the text still counts as a triangle and the show
        // goes on.
        if (!known)
            ShowErrorBox(true,
                         TranslateMessageUtf8(
                             L"[ピクチャ表示] <TRI-\?\?\?>で入力可能な\?\?\?は DOWN,LEFT,RIGHT,UP のみです"),
                         s, DescribeExecutionPoint());
    } else if ((begins("<GRADX-") || begins("<GRADY-")) && s.size() == 15) {
        // The length of exactly 15 checked above keeps both three-character fields in range. They
        // are joined into one number: "<GRADX-999-000>" gives 999000, and "<GRADY-000-119>" gives
        // 119.
        p.shapeKind = s[5] == 'X' ? 4 : 5;
        p.shapeParameter = ReadNumber(s.substr(7, 3) + s.substr(11, 3), 0);
        frame = false;
    } else {
        ShowErrorBox(
            true, std::string(TranslateMessageUtf8(L"[ピクチャ表示]対応する図形モードがありません　＞　")) + "FileName",
            TranslateMessageUtf8(
                L"選択例一覧=>[<SQUARE><LINE><TRI-\?\?>(\?\?=UP/DOWN/LEFT/RIGHT) <CIRCLE><GRADX-999-000><GRADY-911-119>]"),
            DescribeExecutionPoint());
        return false;
    }
    // The word may stand anywhere in the text. Lines and gradients cleared `frame`, so it has no
    // effect on them.
    if (frame && s.find("FRAME") != std::string::npos) p.shapeFill = 0;
    return true;
}

bool IsCutSource(const std::string& s) { return s.compare(0, 6, "<CUT/X") == 0 && s.size() >= 14; }

// Reads a cut prefix "<CUT/Xa-b/Yc-d>" into the picture and returns the source after it.
std::string ReadCutPrefix(Game_Picture& p, const std::string& s) {
    // Each search starts after the previous hit and passes npos on, so one missing separator makes
    // all later ones missing too. "<CUT/X10-50/Y20-80>a.png" gives x 10, width 40, y 20, height 60
    // and the source "a.png".
    size_t p1 = s.find('-', 6);
    size_t p2 = p1 == std::string::npos ? p1 : s.find("/Y", p1 + 1);
    size_t p3 = p2 == std::string::npos ? p2 : s.find('-', p2 + 2);
    size_t p4 = p3 == std::string::npos ? p3 : s.find('>', p3 + 1);
    long long x = ReadNumber(s, 6);
    long long y = p2 == std::string::npos ? 0 : ReadNumber(s, p2 + 2);
    // A missing end falls back to its start, which gives a size of 0.
    long long x2 = p1 == std::string::npos ? x : ReadNumber(s, p1 + 1);
    long long y2 = p3 == std::string::npos ? y : ReadNumber(s, p3 + 1);
    // The difference of two ints can exceed the int range, so it is taken in 64 bits and saturated
    // before it is stored.
    auto fit = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); };
    p.cutX = fit(x);
    p.cutWidth = fit(x2 - x);
    p.cutY = fit(y);
    p.cutHeight = fit(y2 - y);
    p.cutSwitch = 1;
    // Without a closing bracket there is no telling where the name begins, so the whole text is
    // returned as the source.
    return p4 == std::string::npos ? s : s.substr(p4 + 1);
}

// Limits the cut to the cell, then shrinks the cell to the cut. With a cell 100 wide, a cut at 80
// of width 40 is reduced to 20, and the cell becomes 20 wide. The cell size is written last
// because the limits above it need the full size.
void FitCut(Game_Picture& p) {
    int w = p.cellWidth, h = p.cellHeight;
    p.cutX = std::min(p.cutX, w - 1);
    p.cutY = std::min(p.cutY, h - 1);
    p.cutWidth = std::min(p.cutWidth, std::max(w - p.cutX, 1));
    p.cutHeight = std::min(p.cutHeight, std::max(h - p.cutY, 1));
    p.cellWidth = std::min(p.cellWidth, p.cutWidth);
    p.cellHeight = std::min(p.cellHeight, p.cutHeight);
}

// The size checks of image pictures; false after the report that erases the picture.
bool CheckCells(Game_Picture& p, int& c, int& r) {
    if (c < 1 || r < 1) {
        // The report appears only in test play, but the counts are raised to 1 in either case.
        // They are references, so the caller loads the image with the corrected numbers.
        if (g_IsTestPlay == 1)
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(
                                          L"[ﾃｽﾄ時専用ｴﾗｰ] ﾋﾟｸﾁｬ %d が分割数(ｻｲｽﾞ)0以下です！ > 横%d 縦%d"),
                                      p.number, c, r),
                         TranslateMessageUtf8(L"ディレイを使用していた場合は↓と位置が変わることがあります"),
                         DescribeExecutionPoint());
        c = std::max(c, 1);
        r = std::max(r, 1);
    }
    // 64-bit product: two large counts must not wrap into a small one.
    long long cells = static_cast<long long>(c) * r;
    if (cells >= kMaxCells) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(L"【エラー】ﾋﾟｸﾁｬ %d の分割数が10000個以上です！ > 横%d 縦%d"),
                                  p.number, c, r),
                     TranslateMessageUtf8(L"このピクチャは表示されません。分割数は1万個以内にしてください！"),
                     DescribeExecutionPoint());
        p.erased = 1;
        return false;
    }
    // The cells of this picture are counted on top of the image handles that exist now, before the
    // new image is loaded.
    if (CountImageHandles() + cells >= kMaxSprites) {
        ShowErrorBox(
            true,
            TranslateMessageUtf8(
                L"総スプライト数が32000を超えました！　これ以上は正常に表示されません。表示中のピクチャや、ピクチャの分割数を減らしてください"),
            DescribeExecutionPoint(), "");
        p.erased = 1;
        return false;
    }
    return true;
}

// Marks the held image name as let go and notes which picture held it. heldFileName itself stays
// set; both callers overwrite it straight afterwards.
void ReleaseHeldName(Game_Picture& p) {
    if (p.heldFileName.empty()) return;
    g_ReleasedImageNames[p.heldFileName] = 1;
    g_ReleasedImageOwners[p.heldFileName] = p.number;
}

// Map-fixed conversion of one coordinate pair by the view.
void FixToMap(Game_Picture& p, const PictureShowArgs& a, int& x, int& y) {
    const bool relative = a.relative;
    // The view is kept in quarter pixels, so a viewX of 400 is 100 pixels, and a map-fixed x of 50
    // becomes 150.
    int vx = g_WorldState.currentMap.viewX / 4, vy = g_WorldState.currentMap.viewY / 4;
    if (a.MapFixed()) {
        // A relative move of a picture that is already map-fixed is a plain distance and needs no
        // view. This reads the picture's old mapFixed, so callers must convert before they store
        // the new one.
        if (!(relative && p.mapFixed)) {
            x += vx;
            y += vy;
        }
    } else if (p.mapFixed && relative) {
        x -= vx;
        y -= vy;
    }
}

// Flattens the arguments for the queue. ShowArgsFromQueue reads them by position, so a change of
// order or count must be made there and in ShowQueueLength as well.
std::vector<int> ShowInts(const PictureShowArgs& a, bool fourCorner) {
    std::vector<int> ints = {a.delay, a.kind, a.columns, a.rows};
    if (fourCorner) {
        ints.insert(ints.end(), a.corners, a.corners + 8);
    } else {
        ints.push_back(a.x);
        ints.push_back(a.y);
    }
    ints.insert(ints.end(), {a.pattern, a.opacity, a.flags, a.time, a.zoomX, a.zoomY, a.angle, a.anchor, a.color,
                             a.relative ? 1 : 0});
    return ints;
}

}  // namespace

std::string TakeCutPrefix(Game_Picture& p, const std::string& source) {
    return IsCutSource(source) ? ReadCutPrefix(p, source) : source;
}

// Reverse of ShowInts. The kind in ints[1] decides whether two coordinates or eight corner values
// follow, and the vector must hold at least ShowQueueLength entries because nothing checks its
// bounds. The delay in ints[0] is not copied into the arguments.
PictureShowArgs ShowArgsFromQueue(const std::vector<int>& ints, const std::string& source) {
    PictureShowArgs a;
    bool fourCorner = ints[1] == kFourCornerPictureKind;
    size_t i = 2;
    a.kind = ints[1];
    a.columns = ints[i++];
    a.rows = ints[i++];
    if (fourCorner) {
        for (int& c : a.corners) c = ints[i++];
    } else {
        a.x = ints[i++];
        a.y = ints[i++];
    }
    for (int* v : {&a.pattern, &a.opacity, &a.flags, &a.time, &a.zoomX, &a.zoomY, &a.angle, &a.anchor, &a.color})
        *v = ints[i++];
    a.relative = ints[i] != 0;
    a.source = source;
    return a;
}

// Four leading values and ten trailing ones, with 2 coordinates (16) or 8 corner values (22)
// between them.
size_t ShowQueueLength(bool fourCorner) { return fourCorner ? 22 : 16; }

// Layout of a queued string: 14 values, with a fixed 1 as the kind and no columns or rows, so the
// position starts at index 2. StringShowArgsFromQueue must keep the same order.
std::vector<int> StringShowInts(const PictureShowArgs& a) {
    return {a.delay, 1,       a.x,     a.y,     a.pattern, a.opacity, a.flags,
            a.time,  a.zoomX, a.zoomY, a.angle, a.anchor,  a.color,   a.relative ? 1 : 0};
}

PictureShowArgs StringShowArgsFromQueue(const std::vector<int>& ints, const std::string& text) {
    PictureShowArgs a;
    size_t i = 2;
    for (int* v :
         {&a.x, &a.y, &a.pattern, &a.opacity, &a.flags, &a.time, &a.zoomX, &a.zoomY, &a.angle, &a.anchor, &a.color})
        *v = ints[i++];
    a.relative = ints[i] != 0;
    a.source = text;
    return a;
}

// Loads or reads the source into the picture; on false the callers mark the picture erased. `c`
// and `r` are the checked cell counts, which a sized picture ignores because its columns and rows
// are stored unchanged.
bool Game_Picture::ApplySource(PictureShowArgs& args, int c, int r) {
    std::string source = args.source;
    if (args.Sized()) {
        if (!source.empty() && source[0] == '<') {
            // A text starting with '<' is a shape and loads no image; other sources are loaded as
            // 3 x 3 cells for a framed window.
            if (!ReadShapeText(*this, source)) return false;
        } else if (!LoadImage(3, 3, source)) {
            return false;
        }
        columns = args.columns;
        rows = args.rows;
        return true;
    }
    if (IsCutSource(source)) {
        source = ReadCutPrefix(*this, source);
        // A rest that starts with '<' may be a screenshot, as in "<CUT/X0-99/Y0-99><SCREENSHOT>",
        // so its load is left to the branch below, after the capture.
        if (source.empty() || source[0] != '<') {
            if (!LoadImage(c, r, source)) return false;
        }
    }
    if (source.compare(0, 12, "<SCREENSHOT>") == 0) {
        screenshotKind = 2;
        // The order counts: the refresh is requested, the screen captured, other pictures using
        // that image reloaded, and only then does this picture load it. The result of that load is
        // not tested, so it cannot erase the picture.
        g_CoreState.systemState.screenCaptureRefresh = 1;
        if (CaptureScreenshot(g_CoreState.systemState, CaptureKind::Screen) == 1) ReloadPicturesUsingImage(source);
        LoadImage(c, r, source);
    } else if (!LoadImage(c, r, source)) {
        return false;
    }
    // Runs after the load because the cut is limited by the cell size the picture has then.
    if (cutSwitch == 1) FitCut(*this);
    // Showing a movie again plays it from the start, though its image is already loaded.
    if (movie) StartPictureMovie(*this, imageHandle, PicturePath(source));
    args.source = source;
    return true;
}

void Game_Picture::Show(PictureShowArgs a) {
    // A delayed show leaves the present picture as it is; the reset below belongs to the immediate
    // show only.
    if (a.delay >= 1) {
        Queue(a.source, ShowInts(a, false));
        return;
    }
    sizedPicture = a.Sized();
    erased = hidden = fadingOut = stringPicture = 0;
    RemovePictureFilters();
    // -1 means no shape, and a shape is filled unless its text asks for a frame. ReadShapeText
    // changes these only where needed, so they must be reset before the source is applied.
    shapeKind = -1;
    shapeFill = 1;
    screenshotKind = -1;
    cutSwitch = 0;
    nearestFilter = g_CoreState.systemState.pictureOption;
    int c = a.columns, r = a.rows;
    if (!a.Sized() && !CheckCells(*this, c, r)) return;
    int x = a.x, y = a.y;
    FixToMap(*this, a, x, y);
    mapFixed = a.MapFixed();
    tileFlag = a.TileFlag();
    int blend = a.BlendKind();
    // Saved before the load replaces imageHandle. Zero means that no image was shown before, which
    // later selects a fresh start instead of a change.
    previousImageHandle = imageHandle;
    // From here on the source is what was loaded: a cut prefix is the rectangle, not the name.
    if (!ApplySource(a, c, r)) {
        erased = 1;
        return;
    }
    // A new source ends the four-corner form. The picture continues as an ordinary one from the
    // mean of its corners as shown now: x values 0, 100, 0, 100 give 50. With the same source the
    // corners are kept and moved as a whole.
    if (a.source != fileName) {
        ReleaseHeldName(*this);
        if (fourCorner) {
            fourCorner = 0;
            double sx = 0, sy = 0;
            for (int k = 0; k < 4; ++k) {
                sx += remaining > 0 ? std::trunc(TweenExactNow(cornerXTarget[k], cornerXStart[k], remaining, total))
                                    : cornerXTarget[k];
                sy += remaining > 0 ? std::trunc(TweenExactNow(cornerYTarget[k], cornerYStart[k], remaining, total))
                                    : cornerYTarget[k];
            }
            xTarget = xStart = 0.25 * sx;
            yTarget = yStart = 0.25 * sy;
        }
    }
    fileName = a.source;
    heldFileName = fileName;
    if (!fileName.empty()) g_ReleasedImageNames.erase(fileName);

    // Counts the running change down before the capture. The captures test for more than 0, so a
    // change that reaches 0 here counts as finished and its starts take the target values.
    remaining = std::max(remaining - g_UpdateDivider, -1);
    if (!fourCorner) {
        CapturePositionStarts(x, y, a.relative);
        if (previousImageHandle != 0) {
            // Re-expresses the start for the new anchor so that the picture doesn't jump. Going
            // from top-left to centre with a cell 100 wide at zoom 100 adds 50 to xStart. `anchor`
            // must still be the old one, so this precedes ApplySettings.
            AnchorOffset o0 = OffsetOf(anchor, cellWidth, cellHeight), o1 = OffsetOf(a.anchor, cellWidth, cellHeight);
            xStart -= std::trunc(static_cast<float>(o0.x - o1.x) * static_cast<float>(zoomXStart) / 100.0f);
            yStart -= std::trunc(static_cast<float>(o0.y - o1.y) * static_cast<float>(zoomYStart) / 100.0f);
        }
    } else {
        CaptureCorners(x, y, a.relative);
    }
    ApplySettings(a, blend);
    if (previousImageHandle == 0) {
        // StartNew copies targets, so it needs ApplySettings to have run. Setting the starts to
        // the new place afterwards discards the captured position.
        StartNew(a, blend);
        xStart = x;
        yStart = y;
    } else {
        // The start position was already converted to the new anchor, so the previous anchor and
        // size must match the new ones.
        previousAnchor = static_cast<int16_t>(a.anchor);
        previousCellWidth = cellWidth;
        previousCellHeight = cellHeight;
    }
    if (!sizedPicture && !CheckPattern()) return;
    wrapOffsetX = wrapOffsetY = 0;
    // Restarting the time comes last, since the captures above still needed the old remaining and
    // total.
    remaining = total = a.time;
}

// Writes the new targets. A keep value leaves its target alone, while the anchor is always
// replaced.
void Game_Picture::ApplySettings(const PictureShowArgs& a, int blend) {
    if (a.pattern != kKeepPictureValue) patternTarget = a.pattern;
    if (a.opacity != kKeepPictureValue) opacityTarget = a.opacity;
    if (a.zoomX != kKeepPictureValue) zoomXTarget = a.zoomX;
    if (a.zoomY != kKeepPictureValue) zoomYTarget = a.zoomY;
    if (a.angle != kKeepPictureValue) angleTarget = a.angle;
    if (blend != kKeepBlendKind) blendKind = blend;
    anchor = static_cast<int16_t>(a.anchor);
    // The keep bit is tested before the number is split into channels.
    if (!(a.color & kKeepBrightnessBit)) {
        brightTarget[0] = Channel(a.color, 16);
        brightTarget[1] = Channel(a.color, 8);
        brightTarget[2] = Channel(a.color, 0);
    }
}

// The starts of a picture that showed no image before: it fades in at its new place.
void Game_Picture::StartNew(const PictureShowArgs& a, int blend) {
    patternStart = a.pattern;
    blendKindStart = blend;
    // Angle and zoom start at their targets, so only the opacity, which starts at 0, changes
    // visibly over the time.
    angleStart = angleTarget;
    previousCellWidth = cellWidth;
    previousCellHeight = cellHeight;
    opacityStart = 0;
    zoomXStart = zoomXTarget;
    zoomYStart = zoomYTarget;
    previousAnchor = static_cast<int16_t>(a.anchor);
    if (!(a.color & kKeepBrightnessBit))
        for (int k = 0; k < 3; ++k) brightStart[k] = brightTarget[k];
}

// Change capture of an ordinary picture: the starts become what is shown now, and (x, y) the
// target, added to the start when relative.
void Game_Picture::CapturePositionStarts(int x, int y, bool relative) {
    if (remaining > 0) {
        // Positions are cut to whole pixels, so 50.5 becomes 50; zoom keeps its fraction.
        xStart = std::trunc(TweenExactNow(xTarget, xStart, remaining, total));
        yStart = std::trunc(TweenExactNow(yTarget, yStart, remaining, total));
        CaptureTurnZoomBrightness();
    } else {
        SetStartsToTargets();
    }
    // A relative move counts from the place shown now, not from the old target: a picture on its
    // way from 0 to 100 and now at 40 goes to 50 when moved by 10.
    xTarget = relative ? x + xStart : x;
    yTarget = relative ? y + yStart : y;
}

// Change capture of a four-corner picture: the starts become the corners shown now.
void Game_Picture::CaptureCornerStarts() {
    if (remaining > 0) {
        for (int k = 0; k < 4; ++k) {
            cornerXStart[k] = std::trunc(TweenExactNow(cornerXTarget[k], cornerXStart[k], remaining, total));
            cornerYStart[k] = std::trunc(TweenExactNow(cornerYTarget[k], cornerYStart[k], remaining, total));
        }
        CaptureTurnZoomBrightness();
        return;
    }
    SetStartsToTargets();
}

// Zoom, angle and brightness starts frozen where the running change shows them now.
void Game_Picture::CaptureTurnZoomBrightness() {
    zoomXStart = TweenExactNow(zoomXTarget, zoomXStart, remaining, total);
    zoomYStart = TweenExactNow(zoomYTarget, zoomYStart, remaining, total);
    angleStart = TweenNow(angleTarget, angleStart, remaining, total);
    for (int k = 0; k < 3; ++k) brightStart[k] = TweenNow(brightTarget[k], brightStart[k], remaining, total);
}

// No change running: every value starts where it ends.
void Game_Picture::SetStartsToTargets() {
    SetPlaceStartsToTargets();
    patternStart = patternTarget;
    opacityStart = opacityTarget;
    blendKindStart = blendKind;
    for (int k = 0; k < 3; ++k) brightStart[k] = brightTarget[k];
}

// `Show` on a four-corner picture moves its quadrilateral as a whole.
void Game_Picture::CaptureCorners(int x, int y, bool relative) {
    CaptureCornerStarts();
    double dx = x, dy = y;
    // An absolute place is where the mean of the corners should go. Corners at x 0, 100, 0, 100
    // have the mean 50, so x = 200 shifts each by 150. One common shift keeps the shape.
    if (!relative) {
        double sx = 0, sy = 0;
        for (int k = 0; k < 4; ++k) {
            sx += cornerXStart[k];
            sy += cornerYStart[k];
        }
        dx = x - std::trunc(0.25 * sx);
        dy = y - std::trunc(0.25 * sy);
    }
    for (int k = 0; k < 4; ++k) {
        cornerXTarget[k] = cornerXStart[k] + dx;
        cornerYTarget[k] = cornerYStart[k] + dy;
    }
}

void Game_Picture::ShowFourCorner(PictureShowArgs a) {
    // Set before queueing, because the queue reader recognises the eight-corner layout by this
    // kind.
    a.kind = kFourCornerPictureKind;
    if (a.delay >= 1) {
        Queue(a.source, ShowInts(a, true));
        return;
    }
    sizedPicture = 0;
    erased = hidden = fadingOut = stringPicture = 0;
    RemovePictureFilters();
    shapeKind = -1;
    screenshotKind = -1;
    cutSwitch = 0;
    nearestFilter = g_CoreState.systemState.pictureOption;
    // An ordinary picture enters the four-corner form from the rectangle last shown, in the order
    // top-left, top-right, bottom-left, bottom-right, so the change starts from its visible
    // outline.
    if (!fourCorner) {
        const double left = shownBox[0], right = shownBox[1], top = shownBox[2], bottom = shownBox[3];
        const double xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
        for (int k = 0; k < 4; ++k) {
            cornerXTarget[k] = cornerXStart[k] = xs[k];
            cornerYTarget[k] = cornerYStart[k] = ys[k];
        }
    }
    int c = a.columns, r = a.rows;
    if (!CheckCells(*this, c, r)) return;
    int corners[8];
    std::copy(a.corners, a.corners + 8, corners);
    // All four corners are converted against the old mapFixed, which is why it is replaced only
    // after the loop.
    for (int k = 0; k < 4; ++k) FixToMap(*this, a, corners[k * 2], corners[k * 2 + 1]);
    mapFixed = a.MapFixed();
    int blend = a.BlendKind();
    previousImageHandle = imageHandle;
    if (!ApplySource(a, c, r)) {
        erased = 1;
        return;
    }
    if (a.source != fileName) ReleaseHeldName(*this);
    fileName = a.source;
    heldFileName = fileName;
    if (!fileName.empty()) g_ReleasedImageNames.erase(fileName);

    remaining = std::max(remaining - g_UpdateDivider, -1);
    CaptureCornerStarts();
    for (int k = 0; k < 4; ++k) {
        cornerXTarget[k] = corners[k * 2] + (a.relative ? cornerXStart[k] : 0);
        cornerYTarget[k] = corners[k * 2 + 1] + (a.relative ? cornerYStart[k] : 0);
    }
    // From this data version on, angle and zoom are forced to neutral values before ApplySettings,
    // even where the arguments asked to keep them.
    if (g_GameInfo.DataVersion() >= kDataVersion3_12) {
        a.angle = 0;
        a.zoomX = a.zoomY = 100;
    }
    ApplySettings(a, blend);
    if (previousImageHandle == 0) {
        StartNew(a, blend);
        // Replaces what StartNew set. With no earlier image there are no corners to be relative
        // to, so the given corners serve as both start and target.
        angleStart = a.angle == kKeepPictureValue ? 0 : a.angle;
        for (int k = 0; k < 4; ++k) {
            cornerXStart[k] = cornerXTarget[k] = corners[k * 2];
            cornerYStart[k] = cornerYTarget[k] = corners[k * 2 + 1];
        }
    } else {
        previousAnchor = static_cast<int16_t>(a.anchor);
        previousCellWidth = cellWidth;
        previousCellHeight = cellHeight;
    }
    if (!CheckPattern()) return;
    wrapOffsetX = wrapOffsetY = 0;
    remaining = total = a.time;
    // Set only once the load and the pattern check have passed; the early returns above leave the
    // form as it was.
    fourCorner = 1;
}

bool Game_Picture::CheckPattern() {
    size_t n = subImages.size();
    // Patterns count from 1, so with 6 cells pattern 6 passes and 7 is reported. Both sides are
    // signed 64-bit, because a negative pattern compared with size_t would turn into a huge
    // number.
    if (stringPicture || sizedPicture || n == 0 || static_cast<long long>(patternTarget) <= static_cast<long long>(n))
        return true;
    ShowErrorBox(true,
                 FormatString(TranslateMessageUtf8(
                                  L"ｴﾗｰ【ピクチャ】パターン番号が大きすぎます！ >ID%d パターン%d(Max%d)"),
                              number, patternTarget, static_cast<int>(n)),
                 TranslateMessageUtf8(L"※ディレイが設定されていた場合は、↓の位置とは異なります"),
                 DescribeExecutionPoint());
    return false;
}

// Shows a text instead of an image. It shares the capture and settings steps with Show, but loads
// nothing and takes its cell size from the measured text.
void Game_Picture::ShowString(const PictureShowArgs& a) {
    if (a.delay >= 1) {
        Queue(a.source, StringShowInts(a));
        return;
    }
    stringPicture = 1;
    sizedPicture = 0;
    // A text has no corners: a four-corner picture shown as a string is placed by its position.
    fourCorner = 0;
    erased = hidden = fadingOut = 0;
    shapeKind = -1;
    shapeFill = 1;
    screenshotKind = -1;
    cutSwitch = 0;
    nearestFilter = g_CoreState.systemState.pictureOption;
    int x = a.x, y = a.y;
    FixToMap(*this, a, x, y);
    mapFixed = a.MapFixed();
    const int blend = a.BlendKind();
    text.showAll = false;
    text.text = a.source;
    text.lastText.clear();  // the engine starts the text anew, even the same text
    text.nearestSampling = nearestFilter;
    text.TakeExecutionPoint();
    if (!heldFileName.empty()) g_ReleasedImageNames[heldFileName] = 1;
    heldFileName.clear();
    fileName.clear();
    // With both handles at 0, a later image show on this picture takes the path of a new picture.
    imageHandle = previousImageHandle = 0;

    remaining = std::max(remaining - g_UpdateDivider, -1);
    CapturePositionStarts(x, y, a.relative);
    ApplySettings(a, blend);
    // Every show starts the text like a new picture: it fades in at its new place.
    StartNew(a, blend);
    xStart = x;
    yStart = y;
    wrapOffsetX = wrapOffsetY = 0;
    remaining = total = a.time;
    text.originX = static_cast<float>(xStart);
    text.originY = static_cast<float>(yStart);
    text.revealSpeed = g_CoreState.systemState.stringPictureSpeed;
    // Each copy of a text of millions of characters, and then its layout, takes a good part of a
    // second: a close asked meanwhile ends the game before the layout starts.
    if (LongWorkMustStop()) return;
    int width = 0, height = 0;
    text.Measure(width, height);
    // The previous size is set to the same values, so the box does not change size from that of
    // the earlier content.
    cellWidth = previousCellWidth = width;
    cellHeight = previousCellHeight = height;
}
