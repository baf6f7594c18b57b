// The image table: images, sub-images, draw screens and the back screen.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/decoder_client.h"
#include "platform/graphics_gl.h"
#include "platform/process_end.h"
#include "platform/window.h"

// Keeps the process's table of images, in which a handle is an index into a vector of entries and
// several entries may show rectangles of one shared pixel store. An entry's view points straight
// into the store's memory, so it has to be made again whenever that memory moves. Handle-based
// calls that read or change pixels first finish the draw batch for the stores involved; those that
// change them also mark the store written, which outdates the remembered opacity and the opaque
// copies. The back screen is an ordinary entry, made on demand, that the delete calls refuse to
// release.
GraphicsState g_Graphics;

namespace {
// The view borrows the store's memory and does not keep it alive. The stride is that of the whole
// store in bytes, so a narrow rectangle still steps by full store rows.
pixman_image_t* MakeView(PixelStore& s, int x, int y, int w, int h, bool opaque) {
    pixman_format_code_t format = (s.alpha && !opaque) ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    uint32_t* bits = s.pixels.data() + static_cast<size_t>(y) * s.width + x;
    return pixman_image_create_bits(format, w, h, bits, s.width * 4);
}

void DropViews(ImageEntry& e) {
    if (e.view) pixman_image_unref(e.view);
    if (e.opaqueView) pixman_image_unref(e.opaqueView);
    e.view = e.opaqueView = nullptr;
}

// Cuts the entry's rectangle to its store and makes its view again.
void RebuildView(ImageEntry& e) {
    DropViews(e);
    // The corner is cut first, so that the room left for the size is never negative: on a store
    // 100 wide, x 90 with width 20 becomes width 10, and x 150 becomes x 100 with width 0.
    e.x = std::clamp(e.x, 0, e.store->width);
    e.y = std::clamp(e.y, 0, e.store->height);
    e.width = std::clamp(e.width, 0, e.store->width - e.x);
    e.height = std::clamp(e.height, 0, e.store->height - e.y);
    // An empty rectangle is left without a view, which NewEntry takes as failure.
    if (e.width > 0 && e.height > 0) e.view = MakeView(*e.store, e.x, e.y, e.width, e.height, false);
}
}  // namespace

std::shared_ptr<PixelStore> MakeStore(int w, int h, bool alpha, uint32_t fill) {
    auto s = std::make_shared<PixelStore>();
    s->width = w;
    s->height = h;
    s->alpha = alpha;
    s->pixels.assign(static_cast<size_t>(w) * h, fill);
    return s;
}

namespace {
bool SizeOk(int w, int h) {
    // The product is taken in 64 bits, so two large sides cannot wrap round to a small area.
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && static_cast<int64_t>(w) * h <= kMaxImagePixels;
}
}  // namespace

// Returns nullptr when nothing of the rectangle lies on the store or pixman gives no view. The
// entry's share of the store is then released with it.
ImageEntry* NewEntry(std::shared_ptr<PixelStore> store, int x, int y, int width, int height) {
    auto* e = new ImageEntry;
    e->store = std::move(store);
    e->x = x;
    e->y = y;
    e->width = width;
    e->height = height;
    RebuildView(*e);
    if (!e->view) {
        delete e;
        return nullptr;
    }
    return e;
}

void FreeEntry(ImageEntry* e) {
    if (!e) return;
    DropViews(*e);
    delete e;
}

int AddImage(std::shared_ptr<PixelStore> store, int x, int y, int width, int height) {
    ImageEntry* e = NewEntry(std::move(store), x, y, width, height);
    if (!e) return -1;
    // Handle 0 is never given: game records use it for "none".
    if (g_Graphics.images.empty()) g_Graphics.images.push_back(nullptr);
    // Handles only grow: a released slot stays nullptr and is not filled again, so an old handle
    // does not come to name a newer image.
    g_Graphics.images.push_back(e);
    ++g_Graphics.liveImages;
    return static_cast<int>(g_Graphics.images.size() - 1);
}

ImageEntry* FindImage(int handle) {
    if (handle <= 0 || handle >= static_cast<int>(g_Graphics.images.size())) return nullptr;
    return g_Graphics.images[handle];
}

// The answer is for the whole store, not the entry's rectangle: a sub-image with no transparent
// pixel still counts as not opaque if another part of the store has one. The scan runs once and is
// remembered until MarkWritten resets it.
bool IsOpaque(ImageEntry& e) {
    PixelStore& s = *e.store;
    if (!s.alpha) return true;
    if (s.opaque < 0) {
        s.opaque = 1;
        for (uint32_t p : s.pixels)
            if ((p >> 24) != 255) {
                s.opaque = 0;
                break;
            }
    }
    return s.opaque == 1;
}

// The entry owns the returned image, and DropViews releases it. The version belongs to the store,
// so a write outside this rectangle also causes a new copy.
pixman_image_t* OpaqueView(ImageEntry& e) {
    if (IsOpaque(e)) return e.view;
    // Premultiplied pixels read as opaque would be darkened: an opaque copy with the straight
    // colours is kept until the pixels change.
    if (e.opaqueView && e.opaqueViewVersion == e.store->version) return e.opaqueView;
    if (e.opaqueView) pixman_image_unref(e.opaqueView);
    e.opaqueView = pixman_image_create_bits(PIXMAN_x8r8g8b8, e.width, e.height, nullptr, 0);
    if (!e.opaqueView) return e.view;
    e.opaqueViewVersion = e.store->version;
    uint32_t* bits = pixman_image_get_data(e.opaqueView);
    const int stride = pixman_image_get_stride(e.opaqueView) / 4;
    for (int y = 0; y < e.height; ++y) {
        const uint32_t* row = PixelAt(e, 0, y);
        for (int x = 0; x < e.width; ++x) bits[y * stride + x] = UnpremultiplyPixel(row[x]) | 0xFF000000u;
    }
    return e.opaqueView;
}

int StartGraphics(int width, int height) {
    // Checked before anything is released, so a refused size leaves the old back screen and the
    // settings as they were.
    if (!SizeOk(width, height)) return -1;
    FinishDrawBatch();
    if (ImageEntry* old = FindImage(g_Graphics.backScreen)) {
        DropViews(*old);
        delete old;
        g_Graphics.images[g_Graphics.backScreen] = nullptr;
        --g_Graphics.liveImages;
    }
    // The new back screen gets a new handle, so a number kept from before the restart finds
    // nothing.
    g_Graphics.backScreen = AddImage(MakeStore(width, height, false, 0xFF000000u), 0, 0, width, height);
    g_Graphics.target = g_Graphics.backScreen;
    g_Graphics.mode = BlendMode::None;
    g_Graphics.param = 255;
    g_Graphics.brightR = g_Graphics.brightG = g_Graphics.brightB = 255;
    g_Graphics.sampling = 0;
    // Larger than any target, so in effect there is no limit until a draw area is set.
    g_Graphics.area = DrawRect{0, 0, 1 << 30, 1 << 30};
    g_Graphics.maskUse = false;
    return g_Graphics.backScreen < 0 ? -1 : 0;
}

void ShutdownGraphics() {
    // Composing is enough here: the pixels are about to be dropped, so none need to come back from
    // the GPU.
    ComposeDrawBatch();
    DeleteAllFontHandles();
    ResetFontState();
    ResetMaskState();
    for (ImageEntry*& e : g_Graphics.images) {
        if (!e) continue;
        DropViews(*e);
        delete e;
        e = nullptr;
    }
    g_Graphics = GraphicsState();
}

int GetBackScreen() {
    if (!FindImage(g_Graphics.backScreen))
        StartGraphics(PlatformScreenSettings().width, PlatformScreenSettings().height);
    return g_Graphics.backScreen;
}

// A target handle that is no longer live falls back to the back screen. The result is nullptr only
// when the back screen itself cannot be made.
ImageEntry* CurrentTarget() {
    GetBackScreen();
    ImageEntry* t = FindImage(g_Graphics.target);
    if (!t) {
        g_Graphics.target = g_Graphics.backScreen;
        t = FindImage(g_Graphics.target);
    }
    return t;
}

int LoadImageFromMemory(const void* bytes, size_t size) {
    return LoadImageFromMemoryWithin(bytes, size, kMaxImagePixels);
}

int LoadImageFromMemoryWithin(const void* bytes, size_t size, int64_t maxPixels, ImageLoadFault* fault) {
    DecodedImage d;
    if (!DecodeImageApart({bytes, size, maxPixels, nullptr}, d)) {
        if (fault) *fault = d.fault;
        return -1;
    }
    try {
        auto s = std::make_shared<PixelStore>();
        s->width = d.width;
        s->height = d.height;
        // The decoded pixels are moved, not copied, so a large image is not held in memory twice.
        s->pixels = std::move(d.pixels);
        const int image = AddImage(std::move(s), 0, 0, d.width, d.height);
        if (image == -1 && fault) *fault = ImageLoadFault::OutOfMemory;
        return image;
    } catch (const std::bad_alloc&) {
        if (fault) *fault = ImageLoadFault::OutOfMemory;
        return -1;
    }
}

// Works in three ways: same size overwrites in place, a new size for a handle showing its whole
// store replaces the store's pixels, and a sub-image is overwritten within its rectangle. A failed
// decode changes no pixels.
int ReloadImageFromMemory(int image, const void* bytes, size_t size) {
    ImageEntry* e = FindImage(image);
    if (!e || image == g_Graphics.backScreen) return -1;
    FinishDrawBatchFor(e->store.get());
    DecodedImage d;
    if (!DecodeImageApart({bytes, size, kMaxImagePixels, nullptr}, d)) return -1;
    PixelStore& s = *e->store;
    if (e->x == 0 && e->y == 0 && e->width == s.width && e->height == s.height && d.width == s.width &&
        d.height == s.height) {
        // The buffer stays where it is, so the views of every handle on this store remain valid.
        std::memcpy(s.pixels.data(), d.pixels.data(), d.pixels.size() * 4);
        MarkWritten(s);
        return 0;
    }
    if (e->x == 0 && e->y == 0 && e->width == s.width && e->height == s.height) {
        // A new size: every handle on this store is cut to the new pixels.
        s.width = d.width;
        s.height = d.height;
        // The move frees the old buffer that the views point into, so each entry on this store
        // must be rebuilt before anything draws from it.
        s.pixels = std::move(d.pixels);
        MarkWritten(s);
        for (ImageEntry* other : g_Graphics.images) {
            if (!other || other->store.get() != &s) continue;
            // Only the reloaded handle can grow. Others are just cut, for good: a sub-image at x
            // 80 with width 20 becomes 10 wide when the store shrinks to 90, and stays so after a
            // larger reload.
            if (other == e) other->width = s.width, other->height = s.height;
            RebuildView(*other);
        }
        return 0;
    }
    // A sub-image takes the new pixels into its own rectangle.
    MarkWritten(s);
    // Only the overlap is copied: a smaller picture leaves the rest of the rectangle as it was,
    // and a larger one loses its right and bottom parts.
    for (int y = 0; y < std::min(d.height, e->height); ++y)
        std::memcpy(PixelAt(*e, 0, y), d.pixels.data() + static_cast<size_t>(y) * d.width,
                    static_cast<size_t>(std::min(d.width, e->width)) * 4);
    return 0;
}

int CreateImage(int width, int height) {
    if (!SizeOk(width, height)) return -1;
    return AddImage(MakeStore(width, height, true, 0), 0, 0, width, height);
}

int CreateImageCopy(int image) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    FinishDrawBatchFor(e->store.get());
    auto s = MakeStore(e->width, e->height, true, 0);
    for (int y = 0; y < e->height; ++y) {
        uint32_t* dst = s->pixels.data() + static_cast<size_t>(y) * e->width;
        std::memcpy(dst, PixelAt(*e, 0, y), static_cast<size_t>(e->width) * 4);
        // The copy keeps alpha, while this source's alpha byte means nothing, so it is set to 255.
        if (!e->store->alpha)
            for (int x = 0; x < e->width; ++x) dst[x] |= 0xFF000000u;
    }
    return AddImage(std::move(s), 0, 0, e->width, e->height);
}

// Shares the parent's store, so a write through either handle shows in both. Parts outside the
// parent are cut away: x -10 with width 30 gives columns 0 to 19, a handle 20 wide.
int DeriveSubImage(int image, int x, int y, int width, int height) {
    ImageEntry* e = FindImage(image);
    if (!e || width <= 0 || height <= 0) return -1;
    int x1 = std::max(x, 0), y1 = std::max(y, 0);
    // Added in 64 bits, since x + width may exceed an int.
    int x2 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(x) + width, e->width));
    int y2 = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(y) + height, e->height));
    if (x2 <= x1 || y2 <= y1) return -1;
    return AddImage(e->store, e->x + x1, e->y + y1, x2 - x1, y2 - y1);
}

int DivideImage(int image, int columns, int rows, std::vector<int>& cells) {
    ImageEntry* e = FindImage(image);
    if (!e || columns <= 0 || rows <= 0) return 0;
    // The remainder is left out: 100 pixels in 3 columns gives cells of 33, and the last pixel
    // column belongs to none.
    int cw = e->width / columns, ch = e->height / rows;
    int made = 0;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            int h = DeriveSubImage(image, i * cw, j * ch, cw, ch);
            // A cell that cannot be made is still added, as -1, so the cell at column i, row j
            // stays at j * columns + i among those added.
            cells.push_back(h);
            if (h >= 0) ++made;
        }
    return made;
}

int CreateDrawScreen(int width, int height, bool withAlpha) {
    if (!SizeOk(width, height)) return -1;
    return AddImage(MakeStore(width, height, withAlpha, withAlpha ? 0 : 0xFF000000u), 0, 0, width, height);
}

int DeleteImage(int image) {
    if (IsProcessEnding()) return -1;
    // Waiting draws refer to their target by plain pointer, so they are composed before an entry
    // goes away.
    ComposeDrawBatch();
    ImageEntry* e = FindImage(image);
    if (!e || image == g_Graphics.backScreen) return -1;
    DropViews(*e);
    // The pixels live on while a sub-image or another holder still shares the store.
    delete e;
    g_Graphics.images[image] = nullptr;
    --g_Graphics.liveImages;
    if (g_Graphics.target == image) g_Graphics.target = g_Graphics.backScreen;
    return 0;
}

void DeleteAllImages() {
    ComposeDrawBatch();
    for (size_t i = 0; i < g_Graphics.images.size(); ++i)
        if (static_cast<int>(i) != g_Graphics.backScreen) DeleteImage(static_cast<int>(i));
}

int CountImageHandles() { return g_Graphics.liveImages; }

int GetImageSize(int image, int& width, int& height) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    width = e->width;
    height = e->height;
    return 0;
}

// Gives straight colours. A point outside the image reads as 0, the same as a fully transparent
// pixel.
uint32_t GetImagePixel(int image, int x, int y) {
    ImageEntry* e = FindImage(image);
    if (!e || x < 0 || y < 0 || x >= e->width || y >= e->height) return 0;
    FinishDrawBatchFor(e->store.get());
    uint32_t p = *PixelAt(*e, x, y);
    return e->store->alpha ? UnpremultiplyPixel(p) : (p | 0xFF000000u);
}

void SetImagePixel(int image, int x, int y, uint32_t argb) {
    ImageEntry* e = FindImage(image);
    if (!e || x < 0 || y < 0 || x >= e->width || y >= e->height) return;
    FinishDrawBatchFor(e->store.get());
    *PixelAt(*e, x, y) = e->store->alpha ? PremultiplyPixel(argb) : (argb | 0xFF000000u);
    MarkWritten(*e->store);
}

std::vector<uint32_t> GetImagePixels(int image) {
    std::vector<uint32_t> out;
    ImageEntry* e = FindImage(image);
    if (!e) return out;
    FinishDrawBatchFor(e->store.get());
    out.reserve(static_cast<size_t>(e->width) * e->height);
    for (int y = 0; y < e->height; ++y) {
        const uint32_t* row = PixelAt(*e, 0, y);
        for (int x = 0; x < e->width; ++x)
            out.push_back(e->store->alpha ? UnpremultiplyPixel(row[x]) : (row[x] | 0xFF000000u));
    }
    return out;
}

int SaveImagePng(int image, const std::string& path, int* writeError) {
    if (writeError) *writeError = 0;
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    std::vector<uint32_t> pixels = GetImagePixels(image);
    return WritePngFile(path, pixels.data(), e->width, e->height, writeError) ? 0 : -1;
}

int SaveImageJpeg(int image, const std::string& path, int quality) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    FinishDrawBatchFor(e->store.get());
    // The stored premultiplied channels are the image over black.
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(e->width) * e->height);
    for (int y = 0; y < e->height; ++y) {
        const uint32_t* row = PixelAt(*e, 0, y);
        // Copied without undoing the premultiplication, unlike GetImagePixels: white at alpha 128
        // is written as 128 in each channel.
        pixels.insert(pixels.end(), row, row + e->width);
    }
    return WriteJpegFile(path, pixels.data(), e->width, e->height, quality) ? 0 : -1;
}

int CaptureDrawTarget(int x1, int y1, int x2, int y2, int image) {
    ImageEntry* t = CurrentTarget();
    ImageEntry* d = FindImage(image);
    if (!t || !d || d == t) return -1;
    FinishDrawBatchFor(t->store.get(), d->store.get());
    // A negative corner is moved to 0, not offset in the destination: with x1 at -5, target column
    // 0 lands in the destination's column 0.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // Leaving here also keeps the corner small enough that adding the destination's size below
    // cannot overflow.
    if (x1 >= t->width || y1 >= t->height) return 0;
    x2 = std::min({x2, t->width, x1 + d->width});
    y2 = std::min({y2, t->height, y1 + d->height});
    // A target without alpha may hold any alpha byte, which a destination with alpha would show as
    // transparency.
    bool forceOpaque = !t->store->alpha && d->store->alpha;
    MarkWritten(*d->store);
    for (int y = y1; y < y2; ++y) {
        const uint32_t* src = PixelAt(*t, x1, y);
        uint32_t* dst = PixelAt(*d, 0, y - y1);
        for (int x = 0; x < x2 - x1; ++x) dst[x] = forceOpaque ? (src[x] | 0xFF000000u) : src[x];
    }
    return 0;
}
