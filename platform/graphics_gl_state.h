#pragma once
// Shared by the GPU form's files: its programs, the textures that mirror the pixel stores, and
// the small textures a layer brings (cover, mask screen).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics_gl.h"
#include "platform/graphics_gl_context.h"

// A pixel store's texture and, once it was a draw target, its framebuffer.
struct GpuStore {
    std::weak_ptr<PixelStore> owner;  // a new store at the same address is another store
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0, height = 0;
    bool uploaded = false;
    uint32_t version = 0;   // the store version the texture holds
    bool gpuNewer = false;  // drawn on the GPU since the CPU pixels were last brought back
    uint64_t stamp = 0;     // new with every change of the texture's pixels, unique in the process
};
// A new stamp for a texture whose pixels change.
uint64_t NextGpuStamp();
// The texture of `store` is drawn into on the GPU: newer than the CPU pixels, with a new stamp.
void MarkGpuDrawn(GpuStore& store);

// One vertex of a layer draw: where it lies on the target store, and its layer's own numbers.
struct GpuLayerVertex {
    GLfloat x = 0, y = 0;
    GLfloat rowX[3] = {}, rowY[3] = {};  // target pixel centre -> image point (turned draws)
    GLint sourceRect[4] = {};            // the entry's rectangle in its store
    GLint offset[2] = {};                // untransformed: image pixel = target pixel + offset
    GLfloat color[4] = {};               // the solid colour or the brightness, then the parameter
    GLint fixedRow[4] = {};              // turned draws: the 16.16 matrix m00, m01, m10, m11
    GLint fixedBase[4] = {};             // the 16.16 image point x, y of target pixel x, y
};

// Uniforms are looked up by the address of their name: a draw sets some thirty of them.
struct GpuProgram {
    GLuint id = 0;
    std::vector<std::pair<const char*, GLint>> uniforms;
    GLint operator[](const char* name);
};

// A coverage mask's texture and what its pixels are: no two masks share a serial; 0 for the
// texture every large mask is uploaded into, whose pixels are never the same twice.
struct GpuCover {
    GLuint texture = 0;
    uint64_t serial = 0;
};

// Layer draws that go to the GPU in one draw: one program, source, target, blend and mask, and
// what a layer that goes alone brings (its cover, or the wipe image it is drawn through).
struct GpuBatch {
    GpuProgram* program = nullptr;
    GLuint source = 0;
    uint64_t sourceStamp = 0;
    const PixelStore* target = nullptr;
    GLuint framebuffer = 0;
    int targetWidth = 0, targetHeight = 0;
    int originX = 0, originY = 0;  // the target entry's top left in its store
    BlendMode mode = BlendMode::None;
    bool filtered = false;
    bool lone = false;  // no other layer joins it
    pixman_image_t* mask = nullptr;
    uint32_t maskVersion = 0;
    GpuCover cover;
    int coverX = 0, coverY = 0;
    GLuint wipe = 0;
    uint64_t wipeStamp = 0;
    int wipeRect[4] = {};
    int wipeShift = 0, wipeRange = 1;
    size_t first = 0, count = 0;  // its vertices in the list's vertices
};

// Draws waiting to go to the GPU, in order. A clear of a whole store starts a frame: drawn into
// that store alone, it is compared with the last frame drawn there, and only where the two differ
// is drawn again.
struct GpuPendingLayers {
    const PixelStore* cleared = nullptr;  // the store the list starts by clearing whole, if any
    uint32_t clearColor = 0;
    uint64_t stampBefore = 0;  // the cleared store's stamp before the clear
    std::vector<GpuBatch> batches;
    std::vector<GpuLayerVertex> vertices;
};

// What the window shows: the back screen's pixels at a stamp, placed and filtered so.
struct GpuShown {
    uint64_t stamp = 0;
    int place[4] = {};
    int windowWidth = 0, windowHeight = 0;
    GLint filter = 0;
    bool operator==(const GpuShown&) const = default;
};

struct GpuState {
    bool on = false;
    std::string renderer;  // GL_RENDERER of the context
    GLint maxTextureSide = 0;
    GLuint vertexArray = 0;
    GLuint linearSampler = 0;  // made on first use
    GLuint layerArray = 0;     // the layer vertices' attributes in layerBuffer
    GLuint layerBuffer = 0;
    GpuPendingLayers pending;
    GpuPendingLayers lastFrame;  // the last frame drawn whole into a store, and its stamp after it
    uint64_t lastFrameStamp = 0;
    GpuShown shown;
    std::unordered_map<uint32_t, GpuProgram> layers;  // by the parts a layer draw needs
    GpuProgram present;
    GpuProgram filters[3];  // by kind: table, hue/saturation/brightness, blur
    GLuint coverTexture = 0;
    GLuint maskTexture = 0;
    const void* maskScreen = nullptr;  // the mask screen the texture holds, at maskVersion
    uint32_t maskVersion = 0;
    std::unordered_map<const PixelStore*, GpuStore> stores;
};
extern GpuState g_Gpu;

// A layer drawn into rectangle `clip` of the settings' target, with its blend parameter and
// whether the brightness is full.
struct GpuLayerDraw {
    const DrawSettings& settings;
    const DrawLayer& layer;
    DrawRect clip;
    uint32_t param = 255;
    bool brightFull = true;
};
// Appends the triangles (in target store pixels) over the pixels the layer covers.
void AppendLayerVertices(const GpuLayerDraw& draw, std::vector<GpuLayerVertex>& out);

// Where a frame waiting in `now` differs from `last`, drawn before into the same store: the
// rectangles (store pixels) outside of which both give the same pixels; none when all is the same.
std::vector<DrawRect> ChangedAreas(const GpuPendingLayers& now, const GpuPendingLayers& last);
// The run of the batch's vertices from the first to the last triangle that reaches `area`; false
// when none does. Those outside it leave the area's pixels alone.
bool VerticesReaching(const GpuBatch& batch, const std::vector<GpuLayerVertex>& vertices, const DrawRect& area,
                      size_t& first, size_t& count);

// The mirror of the entry's store with its texture holding the newest pixels; nullptr when
// the store is larger than the GPU takes.
GpuStore* GpuTexture(ImageEntry& entry);
// As GpuTexture, with the framebuffer bound for drawing into it.
GpuStore* GpuTarget(ImageEntry& entry);
// Drops the mirrors whose stores are gone.
void SweepGpuStores();
void DeleteGpuStores();
void DeleteGpuScratch();
// An a8 pixman image into a one-channel texture, bound on the active unit.
void UploadA8(GLuint texture, pixman_image_t* image);
// A texture holding the cover's mask: one kept from an earlier draw of the same mask, else a new
// upload (draws waiting for the shared texture of large masks go first).
GpuCover GpuCoverTexture(pixman_image_t* cover);
void DeleteGpuCovers();

// True when the driver reset the context: the form is then off, and no pixel was read back.
bool GpuPixelsLost();
// The layer shader with the defines of the parts in `key`.
std::string GpuLayerShaderSource(uint32_t key);
// The filter shader of one kind (an index of GpuState::filters).
std::string GpuFilterShaderSource(int kind);
// Compiles and links a program of `vertex` (the rectangle one unless given) and `fragment`.
bool BuildGpuProgram(GpuProgram& program, const char* fragment, std::string& why, const char* vertex = nullptr);
