#pragma once
// One numbered picture: an image cut into cells, a screen capture, a shape or a framed window,
// with its running change toward target values, its four free corners and its queue of delayed
// operations. Records hold image handles but never own them: the shared images belong to the
// picture image registry.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "screen/text_object.h"

// A value that tells the picture services to keep that property as it is.
constexpr int kKeepPictureValue = -1000000;
// Blend kind that keeps the blend kind.
constexpr int kKeepBlendKind = 15;
// Bit of a packed colour that keeps the brightness.
constexpr int kKeepBrightnessBit = 1 << 24;
constexpr int kNeutralPictureColor = 0x646464;

// What the shows and the moves of a picture share. `Show` and `MoveEx` read x, y; the
// four-corner forms read the corners (top-left, top-right, bottom-left, bottom-right, x then y
// each). The defaults are a show's.
struct PictureTargetArgs {
    int x = 0, y = 0;
    int corners[8] = {};
    int pattern = 1;
    int opacity = 255;
    int time = 0;
    int zoomX = 100, zoomY = 100;
    int angle = 0;
    int color = kNeutralPictureColor;
    int delay = 0;
    bool relative = false;
};

// The arguments of the show forms.
struct PictureShowArgs : PictureTargetArgs {
    int columns = 1, rows = 1;  // cells across and down; width and height of a sized picture
    int flags = 0;  // bits 0-3 blend kind (15 keeps), +256 map-fixed, +512 tile flag
    int anchor = 0;
    int kind = 0;  // 4 a sized picture, 5 the four-corner form
    std::string source;
};

// The arguments of the moves: by default every property keeps its value.
struct PictureMoveArgs : PictureTargetArgs {
    int blendKind = kKeepBlendKind;
    PictureMoveArgs() {
        pattern = opacity = zoomX = zoomY = angle = kKeepPictureValue;
        color = kKeepBrightnessBit;
    }
};

// The running effects of a picture, in the order of its record.
struct PictureEffects {
    int flashColor = 0, flashTotal = 0, flashRemaining = 0;
    int pulseColor = 0, pulsePeriod = 0, pulseCounter = 0;
    int tintTarget = kNeutralPictureColor, tintStart = kNeutralPictureColor, tintTotal = 0, tintRemaining = 0;
    int offsetXTarget = 0, offsetXStart = 0, offsetYTarget = 0, offsetYStart = 0, offsetTotal = 0, offsetRemaining = 0;
    int swingX = 0, swingY = 0, swingCount = 0, swingHalfPeriod = 0, swingPhase = 0;
    int pointXTarget = 0, pointXStart = 0, pointYTarget = 0, pointYStart = 0;
    int pointScaleTarget = 100, pointScaleStart = 100, pointTotal = 0, pointRemaining = 0;
    int pulse2Color = 0, pulse2Period = 0, pulse2Counter = 0, pulse2Mode = 0;
    int zoomPulseX = 0, zoomPulseY = 0, zoomPulseCounter = 0, zoomPulsePeriod = 0, zoomPulsePause = 0;
    int cellFirst = 0, cellLast = 0, cellCountdown = 0, cellFrames = 0, cellMode = 0, cellOverride = 0;
    int orbitXTarget = 0, orbitXStart = 0, orbitYTarget = 0, orbitYStart = 0, orbitTotal = 0, orbitRemaining = 0;
    int zoomFactorXTarget = 100, zoomFactorXStart = 100, zoomFactorYTarget = 100, zoomFactorYStart = 100;
    int zoomFactorTotal = 0, zoomFactorRemaining = 0;
    int angleOffsetTarget = 0, angleOffsetStart = 0, angleOffsetTotal = 0, angleOffsetRemaining = 0;
    int opacityOffsetTarget = 0, opacityOffsetStart = 0, opacityOffsetTotal = 0, opacityOffsetRemaining = 0;
};

struct Game_Picture {
    int imageHandle = 0;
    int previousImageHandle = 0;
    std::vector<int> subImages;
    std::vector<int> previousSubImages;
    std::string heldFileName;
    std::string fileName;
    double xTarget = 0, xStart = 0;
    double yTarget = 0, yStart = 0;
    int patternTarget = 1, patternStart = 1;
    int opacityTarget = 0, opacityStart = 0;
    int blendKind = 0, blendKindStart = 0;
    int remaining = 0;
    int total = 0;
    int angleTarget = 0, angleStart = 0;
    int cellWidth = 0, previousCellWidth = 0;
    int cellHeight = 0, previousCellHeight = 0;
    double zoomXTarget = 100, zoomXStart = 100;
    double zoomYTarget = 100, zoomYStart = 100;
    int brightTarget[3] = {0, 0, 0};
    int brightStart[3] = {0, 0, 0};
    int wrapOffsetX = 0, wrapOffsetY = 0;
    double cornerXTarget[4] = {0, 0, 0, 0};
    double cornerXStart[4] = {0, 0, 0, 0};
    double cornerYTarget[4] = {0, 0, 0, 0};
    double cornerYStart[4] = {0, 0, 0, 0};
    uint8_t fourCorner = 0;
    std::vector<std::vector<std::string>> delayedTexts;
    std::vector<std::vector<int>> delayedOperations;
    uint8_t stringPicture = 0;
    uint8_t sizedPicture = 0;
    uint8_t mapFixed = 0;
    uint8_t tileFlag = 0;
    int16_t anchor = 0;
    int16_t previousAnchor = 0;
    int number = -1;
    int columns = 1, rows = 1;
    uint8_t fadingOut = 0;
    uint8_t erased = 0;
    uint8_t hidden = 1;
    double shownBox[4] = {-100, -100, -100, -100};  // left, right, top, bottom
    double shownCorners[8] = {};                    // four x, then four y
    int shownByMap = -1, shownByEvent = -1, shownByCommon = -1, shownByLine = -1;
    int movedByMap = -1, movedByEvent = -1, movedByCommon = -1, movedByLine = -1;
    int shapeKind = -1;
    int shapeParameter = -1;
    int shapeFill = 1;
    int nearestFilter = 0;
    int moviePosition = -1;
    int playing = -1;
    int loop = 0;
    int imageWidth = 0, imageHeight = 0;
    int maskFlag = 0;
    int screenshotKind = 0;
    int cutSwitch = 0;
    int cutX = 0, cutWidth = 0, cutY = 0, cutHeight = 0;
    int movie = 0;
    int currentOpacity = -1;
    // Effects, movie state, filters and the text of a string picture.
    PictureEffects effects;
    uint8_t zoomFactorSwitch = 0, angleOpacitySwitch = 0, orbitSwitch = 0;
    int movieVolume = 100, movieSpeed = 100;
    int moviePending = 0;  // 1 after a save was read: the movie fields are applied at the next update
    std::vector<std::vector<int>> filters;  // each: kind, a1, a2, a3, time
    int filteredImage = -1, unfilteredImage = -1;
    std::vector<int> unfilteredSubImages;
    TextObject text;

    // Copies share handles; a move takes over the lists and strings.
    Game_Picture() = default;
    Game_Picture(const Game_Picture&) = default;
    Game_Picture(Game_Picture&&) noexcept = default;
    Game_Picture& operator=(const Game_Picture&) = default;
    Game_Picture& operator=(Game_Picture&&) noexcept = default;

    void Show(PictureShowArgs args);
    void ShowFourCorner(PictureShowArgs args);
    // A string picture of the tokenised text in args.source (columns, rows and kind unused).
    void ShowString(PictureShowArgs args);
    void MoveEx(const PictureMoveArgs& args);
    void Move(const PictureMoveArgs& args);
    void Erase(int time, int delay, int color);
    void FinishPictureErase();
    // Property 0-22 with the running change applied; -1 where it does not apply.
    int GetProperty(int type);
    // Loads fileName cut into columns x rows cells through the shared registry. False (after a
    // report where the game should know) leaves the image fields as they were.
    bool LoadImage(int columns, int rows, const std::string& fileName);
    // Places the picture for this frame; with draw false only the displayed box is refreshed.
    void DrawPicture(bool draw);
    // The picture's save record (picture_save.cpp). live: the record belongs to the running
    // game, so its image is loaded again; a save slot's copy loads nothing.
    bool WriteSave();
    bool ReadSave(bool live);
    // Runs the delayed-operation queue, then counts the change down.
    void Update();
    // The effect command's code 0-27 on this picture; `time` in frames of 1/60 second.
    void ApplyEffect(int code, int a1, int a2, int a3, int time);
    // One frame update of the running effects (picture_effect.cpp).
    void AdvanceEffects();
    // Image filters (picture_filter.cpp): an entry is kind, a1, a2, a3, time. A filter works on
    // a private copy of the image, made once, so pictures sharing the image are not touched.
    void ApplyPictureFilter(const std::vector<int>& entry);
    void PreparePictureFilterImage();
    // Drops the private copy and the filter list; the shared image shows again.
    void RemovePictureFilters();
    // Applies the whole filter list again on a new private copy made from the shared image; the
    // copy held before is left to its owner (another record, or a reload that released it).
    void ReapplyPictureFilters();
    // Movies (picture_movie.cpp): the effect codes 18-20, and the frame update's movie step.
    void ApplyMovieEffect(int code, int a1);
    void AdvanceMovie();
    // True when (x, y) in game pixels lies on the picture as last placed.
    bool ContainsPoint(int x, int y);

private:
    void AddPictureFilter(std::vector<int> entry);
    void RemoveFiltersAndRecut();
    void Queue(const std::string& text, std::vector<int> ints);
    void RunDelayed(const std::vector<int>& ints, const std::string& text);
    // corners: the change is taken over on the four corners (the four-corner form).
    void TakeOverChange(bool corners);
    bool ApplySource(PictureShowArgs& args, int columns, int rows);
    bool CheckPattern();
    void ApplySettings(const PictureShowArgs& args, int blend);
    void StartNew(const PictureShowArgs& args, int blend);
    void CapturePositionStarts(int x, int y, bool relative);
    void CaptureCornerStarts();
    void CaptureTurnZoomBrightness();
    void SetStartsToTargets();
    void SetPlaceStartsToTargets();
    void CaptureCorners(int x, int y, bool relative);
    void PlaceOnMap(double& left, double& right, double& top, double& bottom, double& cx, double& cy,
                    double (&corners)[8]);
};

// A source beginning with the cut prefix "<CUT/Xa-b/Yc-d>": the rectangle is read into p's cut
// fields and the source after the prefix is returned. Any other source comes back as it is.
std::string TakeCutPrefix(Game_Picture& p, const std::string& source);
// A queued show rebuilt from its delayed-operation entry.
PictureShowArgs ShowArgsFromQueue(const std::vector<int>& ints, const std::string& source);
// Length of a queued show entry: delay, code, arguments, relative.
size_t ShowQueueLength(bool fourCorner);
// A queued string show (code 1): delay, 1, x, y, pattern, opacity, flags, time, zoom X, zoom Y,
// angle, anchor, colour, relative.
std::vector<int> StringShowInts(const PictureShowArgs& args);
PictureShowArgs StringShowArgsFromQueue(const std::vector<int>& ints, const std::string& text);

// Names of images that a picture stopped showing since the last purge, and who released them.
extern std::map<std::string, int> ReleasedImageNames;
extern std::map<std::string, int> ReleasedImageOwners;

// Where the anchor point lies across and down a picture's box, as a fraction of its size.
inline double PictureAnchorX(int anchor) {
    switch (anchor) {
        case 1: case 5: case 6: return 0.5;
        case 3: case 4: return 1;
        default: return 0;
    }
}
inline double PictureAnchorY(int anchor) {
    switch (anchor) {
        case 1: return 0.5;
        case 2: case 4: case 6: return 1;
        default: return 0;
    }
}

// The shown value of a change: target + (start - target) x r / t, in 64 bits so that large
// values and long times cannot overflow.
inline int TweenInt(int target, int start, int remaining, int total) {
    long long r = remaining > 0 ? remaining : 0, t = total > 1 ? total : 1;
    return static_cast<int>(target + (static_cast<long long>(start) - target) * r / t);
}
inline double TweenDouble(double target, double start, int remaining, int total) {
    double r = remaining > 0 ? remaining : 0, t = total > 1 ? total : 1;
    return target + (start - target) * r / t;
}
