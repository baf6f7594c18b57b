#pragma once
// Shared between the drawing files of platform/: the image table and the compositor.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <pixman.h>

#include "platform/graphics.h"
#include "platform/image_files.h"

// Premultiplied 0xAARRGGBB pixels shared by an image and its sub-images.
struct PixelStore {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool alpha = true;     // false: the alpha byte is not kept (screens without alpha)
    uint32_t version = 0;  // changes with every write, so derived copies know they are stale
    int opaque = -1;       // all alpha 255: 1 yes, 0 no, -1 not known since the last write
};

inline void MarkWritten(PixelStore& s) {
    ++s.version;
    s.opaque = -1;
}

struct ImageEntry {
    std::shared_ptr<PixelStore> store;
    int x = 0, y = 0, width = 0, height = 0;  // the rectangle of the store this handle shows
    pixman_image_t* view = nullptr;           // the rectangle in the store's own format
    pixman_image_t* opaqueView = nullptr;     // straight colours with alpha 255 (made on demand)
    uint32_t opaqueViewVersion = 0;
};

// Coordinates this far out cannot touch any target; draws given them do nothing, which also keeps
// the box arithmetic clear of integer overflow.
constexpr int64_t kFarCoordinate = 1 << 28;
inline bool FarAway(int64_t v) { return v < -kFarCoordinate || v > kFarCoordinate; }

struct DrawRect {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool Empty() const { return x2 <= x1 || y2 <= y1; }
};

// The drawing state of the process: the image table and the current draw settings.
struct GraphicsState {
    std::vector<ImageEntry*> images;  // index = handle; nullptr for released handles
    int liveImages = 0;
    int backScreen = -1;
    int target = -1;
    BlendMode mode = BlendMode::None;
    int param = 255;
    int brightR = 255, brightG = 255, brightB = 255;
    int sampling = 0;
    DrawRect area{0, 0, 1 << 30, 1 << 30};
    bool maskUse = false;
};
extern GraphicsState g_Graphics;

// nullptr for a handle that is not live.
ImageEntry* FindImage(int handle);
// Creates the back screen on first use.
ImageEntry* CurrentTarget();
int AddImage(std::shared_ptr<PixelStore> store, int x, int y, int width, int height);
// An entry outside the handle table (for pixels drawn once and dropped); FreeEntry releases it.
ImageEntry* NewEntry(std::shared_ptr<PixelStore> store, int x, int y, int width, int height);
void FreeEntry(ImageEntry* entry);
std::shared_ptr<PixelStore> MakeStore(int width, int height, bool alpha, uint32_t fill);
// DrawImageRotatedAt for an entry.
int DrawEntryRotatedAt(ImageEntry& image, double x, double y, double centerX, double centerY, double zoomX,
                       double zoomY, double angle, bool transparent, bool flipX);
pixman_image_t* OpaqueView(ImageEntry& image);
// True when every pixel of the image's store has alpha 255 (remembered until the next write).
bool IsOpaque(ImageEntry& image);
// Whole-store pixel access helpers.
inline uint32_t* PixelAt(ImageEntry& e, int x, int y) {
    return e.store->pixels.data() + static_cast<size_t>(e.y + y) * e.store->width + (e.x + x);
}

// All four channels of a premultiplied pixel times f / 255, two channels per multiply, rounded as
// the graphics library rounds.
inline uint32_t ScalePixel(uint32_t px, uint32_t f) {
    uint32_t rb = (px & 0xFF00FFu) * f + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    uint32_t ag = ((px >> 8) & 0xFF00FFu) * f + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// The effective drawing rectangle of the current target: its size cut by the draw area.
DrawRect TargetClip();
bool BrightnessIsFull();
uint32_t ApplyBrightness(uint32_t rgb);  // 0xRRGGBB times the draw brightness

// A turned image sampled smoothly, or nearest with repeat, read by our own fetcher in place of
// pixman's scalar one (the same pixels).
struct TurnedSource {
    const uint32_t* pixels = nullptr;  // nullptr: not such a source
    int width = 0, height = 0, stride = 0;
    uint32_t opaqueBits = 0;  // 0xFF000000 for a source whose alpha is not kept
    pixman_transform_t transform{};
    bool smooth = true;   // bilinear; otherwise nearest
    bool repeat = false;  // copies side by side
    uint64_t draw = 0;    // a number of its own for each description: tells one draw's boxes from another's
};
// Fills `out` when `view` drawn with `t`, `filter` and `repeat` is such a source; false otherwise.
bool DescribeTurned(pixman_image_t* view, const pixman_transform_t& t, pixman_filter_t filter, bool repeat,
                    TurnedSource& out);
// The premultiplied samples of target pixels [x, x + w) x [y, y + h) into `out` (rows `outStride`
// apart), as pixman's fetch gives them; false (with `out` partly written) where pixman's
// fixed-point stepping would overflow.
bool FetchTurned(const TurnedSource& s, int x, int y, int w, int h, uint32_t* out, int outStride);
// True when FetchTurned of those pixels succeeds.
bool TurnedFetchFits(const TurnedSource& s, int x, int y, int w, int h);
// Blends such a source (not repeated) over target pixels `c`, source pixel (x + dx, y + dy) for
// target pixel (x, y), at full brightness without cover or mask: over, or added with `add`, the
// source times p / 255, as the library's operators give it; only the pixels its samples reach are
// touched. False, with nothing drawn, where FetchTurned would fail.
bool BlendTurned(const TurnedSource& s, int dx, int dy, const DrawRect& c, ImageEntry& target, bool add, uint32_t p);

// One draw: either an image source (with its transform, filter and repeat already set; target
// pixel (x, y) samples it at (x + dx, y + dy)) or a solid colour, optionally limited by `cover`,
// an a8 image whose (0, 0) lies at the box's top left.
struct DrawLayer {
    pixman_image_t* source = nullptr;
    int dx = 0, dy = 0;
    TurnedSource turned;  // the source again, when our fetcher reads it
    // The source's own pixels when it is drawn untransformed, for the blend loops to read
    // directly; `directOpaque` reads every alpha as 255.
    const uint32_t* direct = nullptr;
    int directStride = 0;
    bool directOpaque = false;
    bool solid = false;
    uint32_t rgb = 0;
    pixman_image_t* cover = nullptr;
    DrawRect box;
    // The source as the GPU form reads it: the handle's entry, whether its alpha is used, and
    // how target pixel centres map onto it (dx, dy when not transformed).
    ImageEntry* entry = nullptr;
    bool transparent = true;
    bool transformed = false;
    pixman_f_transform transform{};
    bool repeat = false;
    bool smooth = false;
    // A transition through a wipe image, for the GPU form to work the cover itself: the wipe image
    // stretched over the source, each pixel passing by its level against the border `wipeShift`
    // within `wipeRange`.
    ImageEntry* wipe = nullptr;
    int wipeShift = 0, wipeRange = 1;
};
// Composites a layer into the current target with the blend mode, parameter, brightness, draw
// area and mask (first finishing a draw batch).
void CompositeToTarget(const DrawLayer& layer);

// The draw settings a layer is composited with, as they stood when it was drawn.
struct DrawSettings {
    ImageEntry* target = nullptr;
    DrawRect clip;  // the target's size cut by the draw area
    BlendMode mode = BlendMode::None;
    int param = 255;
    int brightR = 255, brightG = 255, brightB = 255;
    pixman_image_t* maskScreen = nullptr;
};
DrawSettings CurrentDrawSettings();
// Composites a layer with `settings`, touching only target rows [rowFrom, rowTo); `scratch` is the
// caller's. Safe on several threads at once for rows apart; the caller marks the target written.
void CompositeLayer(const DrawSettings& settings, const DrawLayer& layer, int rowFrom, int rowTo,
                    std::vector<uint32_t>& scratch);

// An opaque source faded over the target in one pass of our own: row[i] = s[i] (alpha read as
// 255) x p / 255 + row[i] x (255 - p) / 255.
bool IsOpaqueFade(const DrawSettings& settings, const DrawLayer& layer);
void FadeRow(const uint32_t* s, uint32_t* row, int w, uint32_t p);
// The target was just filled whole with one colour: fades over it may be copied from kept ones.
void NoteTargetCleared(ImageEntry& target);
// An opaque image faded over one colour is the same wherever it is drawn (a panorama faded over
// the cleared screen every frame, scrolling or not): the second time a source is faded so, the
// whole of it is faded once and kept, and the pieces drawn are copied from there while the
// source, the fade and the colour stay. Made before the target is marked written; false from
// Copy(): the caller composes the layer, then calls Drawn().
class KeptFadeDraw {
public:
    KeptFadeDraw(const DrawSettings& settings, const DrawLayer& layer);
    bool Copy();
    void Drawn();

private:
    ImageEntry* target_ = nullptr;  // nullptr: not a fade over a cleared target
    DrawRect box_;                  // in the target's coordinates
    int readX_ = 0, readY_ = 0;     // the source pixel under the box's top left
    int slot_ = -1;
};

// A transformed image draw kept for a draw batch: the source pixels (held), their transform and
// sampling, the settings, and the target boxes to cover in order.
struct BatchedDraw {
    std::shared_ptr<PixelStore> keep;
    pixman_image_t* sourceView = nullptr;  // referenced; each band makes its own image over its bits
    pixman_transform_t transform;
    pixman_filter_t filter = PIXMAN_FILTER_NEAREST;
    DrawSettings settings;
    std::vector<DrawRect> boxes;
};
// Runs work(from, to) over bands of rows [rowFrom, rowTo) on the compositor's threads and the
// calling one (no band under 8 rows), and returns when every band is done. With several bands a
// thread, each thread takes the next band when done, so that a thread the machine holds back
// leaves its share to the others. `cost`, the whole work in plain pixel copies, sets how many
// threads are worth waking: small work stays on the calling thread.
void RunInBands(int rowFrom, int rowTo, int64_t cost, const std::function<void(int, int)>& work,
                int bandsPerThread = 1);
// What a pixel costs in plain copies where it is sampled from a turned or stretched source, or
// filtered.
constexpr int64_t kSampledPixelCost = 4;
// The bands a thread for whole-frame work (filters, full-screen draws).
constexpr int kBandsPerThread = 4;

// Whether the blend parameter scales the source for this mode.
inline bool UsesParam(BlendMode mode) { return mode != BlendMode::None && mode != BlendMode::Mul; }
// Modes blended by our own loops (and shaders of their own on the GPU): pixman has no subtractive
// or inverted-source operator, and its multiply takes a slow general path.
inline bool OwnLoop(BlendMode mode) {
    return mode == BlendMode::Sub || mode == BlendMode::InvSrc || mode == BlendMode::Mul || mode == BlendMode::MulAlpha;
}
// pixman settles an image's properties on its first use after a change; an image several bands
// use at once is settled first (nullptr is skipped).
void SettleImage(pixman_image_t* image);
bool DrawBatchOpen();
void QueueBatchedDraw(BatchedDraw draw);
// Composes what a batch holds and brings back the pixels the GPU drew (every call that reads or
// changes pixels on the CPU does this first).
void FinishDrawBatch();
// As FinishDrawBatch, bringing back from the GPU only the pixels of the given stores: for roles
// that read or change only these, so that the frames the GPU holds stay there.
void FinishDrawBatchFor(PixelStore* store, PixelStore* other = nullptr);
// Only composes what a batch holds, the GPU form's pending layers too (calls that drop pixels or
// change no pixels, and changes of the mask screen).
void ComposeDrawBatch();
// An a8 image of the box's size, zeroed; the caller unrefs it.
pixman_image_t* CreateCover(const DrawRect& box);
// Sets the pixels whose centres lie inside the triangle (half-open edges, so two triangles that
// share an edge never both cover a pixel). Coordinates are target pixels.
void CoverTriangle(pixman_image_t* cover, const DrawRect& box, const double xs[3], const double ys[3]);

// Mask screen of the current drawing, or nullptr while mask use is off or no mask exists.
pixman_image_t* ActiveMaskScreen();
// Changes whenever the mask screen's values change (the GPU form keeps a copy).
uint32_t MaskScreenVersion();
void ResetMaskState();
// A mask image made from decoded pixels; its handle.
int AddMaskImage(const DecodedImage& decoded);
void ResetFontState();
