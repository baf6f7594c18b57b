#pragma once
// One numbered picture: an image cut into cells, a screen capture, a shape or a framed window,
// with its running change toward target values, its four free corners and its queue of delayed
// operations. Records hold image handles but never own them: the shared images belong to the
// picture image registry.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/tween.h"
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

// The flags word of a show: the blend kind in the low bits, then where the picture is placed.
constexpr int kPictureBlendBits = 15;
constexpr int kPictureMapFixedBit = 256;  // in map coordinates, moving with the map's scroll
constexpr int kPictureTileBit = 512;
// What a show makes; the numbers are also the codes of the queued shows.
constexpr int kImagePictureKind = 0;
constexpr int kSizedPictureKind = 4;  // a shape or a framed window of a given width and height
constexpr int kFourCornerPictureKind = 5;

// The arguments of the show forms.
struct PictureShowArgs : PictureTargetArgs {
    int columns = 1, rows = 1;  // cells across and down; width and height of a sized picture
    int flags = 0;              // a blend kind (15 keeps) with the placement bits above
    int anchor = 0;
    int kind = kImagePictureKind;
    std::string source;

    int BlendKind() const { return flags & kPictureBlendBits; }
    bool MapFixed() const { return (flags & kPictureMapFixedBit) != 0; }
    bool TileFlag() const { return (flags & kPictureTileBit) != 0; }
    bool Sized() const { return kind == kSizedPictureKind; }
};

// The arguments of the moves: by default every property keeps its value.
struct PictureMoveArgs : PictureTargetArgs {
    int blendKind = kKeepBlendKind;
    PictureMoveArgs() {
        pattern = opacity = zoomX = zoomY = angle = kKeepPictureValue;
        color = kKeepBrightnessBit;
    }
};

// The running effects of a picture, in the order of its record. The changes of two values are
// of x then y.
struct PictureEffects {
    int flashColor = 0, flashTotal = 0, flashRemaining = 0;
    int pulseColor = 0, pulsePeriod = 0, pulseCounter = 0;
    Tween<int> tint{{kNeutralPictureColor}, {kNeutralPictureColor}};  // packed colours, each channel apart
    Tween<int, 2> offset;
    int swingX = 0, swingY = 0, swingCount = 0, swingHalfPeriod = 0, swingPhase = 0;
    Tween<int, 3> point{{0, 0, 100}, {0, 0, 100}};  // zoom about a point: x, y, scale in percent
    int pulse2Color = 0, pulse2Period = 0, pulse2Counter = 0, pulse2Mode = 0;
    int zoomPulseX = 0, zoomPulseY = 0, zoomPulseCounter = 0, zoomPulsePeriod = 0, zoomPulsePause = 0;
    int cellFirst = 0, cellLast = 0, cellCountdown = 0, cellFrames = 0, cellMode = 0, cellOverride = 0;
    Tween<int, 2> orbit;
    Tween<int, 2> zoomFactor{{100, 100}, {100, 100}};
    Tween<int> angleOffset;
    Tween<int> opacityOffset;
    bool operator==(const PictureEffects&) const = default;
};

// Where a picture lies this frame, in game pixels, and how it is drawn there.
struct PicturePlacement {
    bool visible = false;  // false: nothing to draw this frame
    double left = 0, right = 0, top = 0, bottom = 0;
    double corners[8] = {};  // four x, then four y: top-left, top-right, bottom-left, bottom-right
    double centerX = 0, centerY = 0;
    bool rotated = false;
    int angle = 0;  // tenths of a degree
    double zoomX = 100, zoomY = 100;
    double legacyZoom = 100;  // the one zoom of a turned picture of older data
    int pointScale = 100;     // the zoom about a point, in percent
    int colorOffset[3] = {0, 0, 0};
    int opacity = 0;
    unsigned pattern = 0;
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
    int moviePending = 0;                   // 1 after a save was read: the movie fields are applied at the next update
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
    void ShowString(const PictureShowArgs& args);
    void MoveEx(const PictureMoveArgs& args);
    void Move(const PictureMoveArgs& args);
    void Erase(int time, int delay, int color);
    void FinishPictureErase();
    // Property 0-22 with the running change applied; -1 where it does not apply.
    int GetProperty(int type);
    // Loads fileName cut into columns x rows cells through the shared registry. False (after a
    // report where the game should know) leaves the image fields as they were.
    bool LoadImage(int columns, int rows, const std::string& fileName);
    // Places the picture for this frame and refreshes its displayed box.
    PicturePlacement Place();
    void Draw(const PicturePlacement& at);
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
    // a copy of the image, so pictures showing the image are not touched; copies of this
    // picture share that copy until one of them is filtered further. False when there was no
    // room for a copy (picture_memory.h): the filter is not applied.
    bool ApplyPictureFilter(const std::vector<int>& entry);
    bool PreparePictureFilterImage();
    // Drops the filtered copy and the filter list; the shared image shows again.
    void RemovePictureFilters();
    // Drops the filtered copy but keeps the list, to be applied again on a new image.
    void DropFilteredImage();
    // A copy of this record made elsewhere shows its filtered copy too.
    void ShareFilteredImage();
    // Applies the whole filter list on a picture that shows no filtered copy: the copy of a
    // picture filtered alike from the same image when there is one, else a new one.
    void ReapplyPictureFilters();
    // Movies (picture_movie.cpp): the effect codes 18-20, and the frame update's movie step.
    void ApplyMovieEffect(int code, int a1);
    void AdvanceMovie();
    // True when (x, y) in game pixels lies on the picture as last placed.
    bool ContainsPoint(int x, int y);
    bool operator==(const Game_Picture&) const = default;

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
    void TakeBoxAsCorners();
    void PlaceOnMap(PicturePlacement& at);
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
extern std::map<std::string, int> g_ReleasedImageNames;
extern std::map<std::string, int> g_ReleasedImageOwners;

// Where the anchor point lies across and down a picture's box, as a fraction of its size.
inline double PictureAnchorX(int anchor) {
    switch (anchor) {
        case 1:
        case 5:
        case 6: return 0.5;
        case 3:
        case 4: return 1;
        default: return 0;
    }
}
inline double PictureAnchorY(int anchor) {
    switch (anchor) {
        case 1: return 0.5;
        case 2:
        case 4:
        case 6: return 1;
        default: return 0;
    }
}
