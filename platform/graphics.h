#pragma once
// Software drawing: images, draw screens and the back screen are integer handles (-1 failure).
// Every draw goes into the current draw target with the current blend mode, draw brightness,
// sampling mode, draw area and mask use. Colours are 0xRRGGBB unless said otherwise.
#include <cstdint>
#include <string>
#include <vector>

// ---- Screen ----------------------------------------------------------------------------------
// Makes the back screen (width x height, no alpha) and resets the draw state. Drawing before the
// first call gets a back screen of the screen size in PlatformScreenSettings. 0 on success.
int StartGraphics(int width, int height);
// Releases every image, screen, mask and font.
void ShutdownGraphics();
// Handle of the back screen; a draw target like any draw screen.
int GetBackScreen();
// Shows the back screen in the window. 0 on success.
int PresentScreen();
// Draws on the GPU with OpenGL from here on (in the game window, or off-screen when none is
// open), or in software, the reference form. Handles and pixels carry over both ways; the choice
// outlives ShutdownGraphics and ends with ShutdownPlatform. Turning it on fails, and software
// drawing stays, when headless or when no OpenGL 3.3 context or shader can be made; `why` then
// says why. True when the GPU draws.
bool SetGpuDrawing(bool on, std::string* why = nullptr);
bool IsGpuDrawing();
// The OpenGL driver's renderer name while the GPU draws ("llvmpipe (LLVM ...)" for Mesa's
// software renderer); empty in software.
std::string GpuRendererName();
// How many times the GPU form has brought drawn pixels back to the CPU: only for captures,
// screenshots, pixel queries and roles it has no form of; frames alone never do.
int CountGpuReadBacks();
// How many masks of texts and smoothed shapes the GPU form has uploaded: a text drawn again
// unchanged, wherever and in whatever colour, uploads none.
int CountGpuCoverUploads();
// How many fades of an opaque image over a freshly cleared screen were copied from the pixels
// the same fade gave before, in place of drawn: a panorama unchanged under the map is faded once.
int CountKeptFadeCopies();
// Tests: a fault the GPU form meets from now on, until GpuFault::None: a refused shader when it
// is turned on; a context failing at the next present whose pixels can still be read back; a
// context the driver reset, what the GPU drew gone, found at the next present or read-back.
enum class GpuFault { None, RefusedShader, LostContext, ResetContext };
void InjectGpuFaultForTests(GpuFault fault);
// Tests: stores wider or taller than `side` count as past the GPU's texture limit and are drawn
// by the software form (0: the driver's own limit).
void SetGpuTextureLimitForTests(int side);

// ---- Images ----------------------------------------------------------------------------------
// Decodes PNG, JPEG, TIFF or BMP bytes. -1 for anything damaged, truncated or of another kind,
// and when memory for the pixels is short.
int LoadImageFromMemory(const void* bytes, size_t size);
// As LoadImageFromMemory; an image of more than `maxPixels` pixels is refused (-1) before its
// pixels are decoded. `fault`, when given, tells why a load failed (platform/image_files.h).
enum class ImageLoadFault;
int LoadImageFromMemoryWithin(const void* bytes, size_t size, int64_t maxPixels, ImageLoadFault* fault = nullptr);
// Reads the file through the file layer, then as LoadImageFromMemory.
int LoadImageFile(const std::string& path);
// Replaces the pixels of `image` in place: its handle and the sub-images derived from it show
// the new pixels. 0 on success, -1 when the bytes give no image (the old pixels stay).
int ReloadImageFromMemory(int image, const void* bytes, size_t size);
// A blank image (transparent black) of the given size.
int CreateImage(int width, int height);
// A new image holding a copy of the pixels of `image`.
int CreateImageCopy(int image);
// A view of a rectangle of `image` sharing its pixels; the rectangle is cut to the image.
int DeriveSubImage(int image, int x, int y, int width, int height);
// Cuts `image` into columns x rows cells (cell size = size / count, truncated) and appends the
// cells' handles, row by row, to `cells`. Returns the number of cells made.
int DivideImage(int image, int columns, int rows, std::vector<int>& cells);
// An off-screen draw target; without alpha it starts opaque black, with alpha transparent.
int CreateDrawScreen(int width, int height, bool withAlpha);
// Releases a handle; sub-images keep their pixels alive. The back screen cannot be deleted.
// Once the process is ending (process_end.h) it does nothing.
int DeleteImage(int image);
// Releases every image and draw screen except the back screen.
void DeleteAllImages();
// Number of live image handles (images, sub-images, draw screens).
int CountImageHandles();
int GetImageSize(int image, int& width, int& height);
// Reads or writes one pixel as straight 0xAARRGGBB (tests and tools).
uint32_t GetImagePixel(int image, int x, int y);
void SetImagePixel(int image, int x, int y, uint32_t argb);
// Straight (not premultiplied) 0xAARRGGBB pixels, row by row.
std::vector<uint32_t> GetImagePixels(int image);
// Writes the image as PNG. 0 on success; else `writeError`, when given, holds the system's error
// of the write (0 when none was tried).
int SaveImagePng(int image, const std::string& path, int* writeError = nullptr);
// Writes the image as JPEG of quality 1-100; a JPEG has no alpha, so the image is saved as
// drawn on opaque black. 0 on success; a failed write leaves no file behind.
int SaveImageJpeg(int image, const std::string& path, int quality);
// Copies a rectangle of the current draw target into `image` at (0, 0). 0 on success.
int CaptureDrawTarget(int x1, int y1, int x2, int y2, int image);

// ---- Draw state --------------------------------------------------------------------------------
enum class BlendMode { None, Alpha, Add, Sub, Mul, InvSrc, MulAlpha };

// `param` 0-255 scales the source: alpha, amount added or subtracted, multiply strength.
// None and Mul ignore it.
void SetDrawBlendMode(BlendMode mode, int param);
void GetDrawBlendMode(BlendMode& mode, int& param);
// Per-channel factor 0-255 applied to every drawn colour.
void SetDrawBrightness(int r, int g, int b);
// 0 nearest neighbour; 1 and 2 smooth (bilinear).
void SetDrawSampling(int mode);
int GetDrawSampling();
// Draw target: the back screen or a draw screen. 0 on success.
int SetDrawTarget(int screen);
int GetDrawTarget();
// Limits drawing to a rectangle of the target (x2, y2 exclusive); reset by SetDrawTarget.
void SetDrawArea(int x1, int y1, int x2, int y2);
// Fills the whole draw target with a colour (alpha 255), ignoring blend and area.
void ClearDrawTarget(uint32_t color = 0);
// Between these, turned and stretched image draws may be composed later, in horizontal bands of
// the target on worker threads; any other call that reads or changes pixels finishes them first,
// and the pixels are the same as drawn one by one. Batches do not nest.
void BeginDrawBatch();
void EndDrawBatch();
// Threads that compose a batch or a large draw: 1 only the calling one; more, that many for any
// draw of rows enough for bands; 0 (the default) as many as the work is worth, up to one per core
// the process may run on and 8.
void SetDrawThreads(int count);
// Whether smooth turned draws are sampled by our own vector loop (the default) or by the graphics
// library's general one, which gives the same pixels; for tests and benches that compare the two.
void SetTurnedSampler(bool own);

// ---- Image draws (transparent: use the image's alpha; otherwise it is drawn opaque) -----------
int DrawImage(int x, int y, int image, bool transparent);
int DrawImageFlipped(int x, int y, int image, bool transparent);
// Stretched into (x1, y1)-(x2, y2); x2 < x1 or y2 < y1 mirror the image.
int DrawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent);
int DrawImageStretchedF(double x1, double y1, double x2, double y2, int image, bool transparent);
// The rectangle (srcX, srcY, width, height) of `image` at (x, y).
int DrawImageRect(int x, int y, int srcX, int srcY, int width, int height, int image, bool transparent);
// Rotated by `angle` radians (clockwise on screen) and zoomed about the image's centre, which is
// placed at (x, y).
int DrawImageRotated(double x, double y, double zoom, double angle, int image, bool transparent, bool flipX = false);
// The image point (centerX, centerY) is placed at (x, y); separate zooms for X and Y.
int DrawImageRotatedAt(double x, double y, double centerX, double centerY, double zoomX, double zoomY, double angle,
                       int image, bool transparent, bool flipX = false);
// The image's corners go to the four points, clockwise from top-left.
int DrawImageQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, int image,
                  bool transparent);
// Fills (x1, y1)-(x2, y2) with copies of the image; (originX, originY) is where one copy's top
// left lies.
int DrawImageTiled(int x1, int y1, int x2, int y2, int originX, int originY, int image, bool transparent);
// As DrawImageTiled with copies zoomed by `scale`, the pattern turned by `angle` radians (clockwise)
// about the rectangle's centre; the rectangle stays upright. Only what lies on the target is drawn.
int DrawImageTiledTurned(int x1, int y1, int x2, int y2, int originX, int originY, double scale, double angle,
                         int image, bool transparent);
// Draws `image` at (x, y) through a grey wipe image stretched over it: pixels whose wipe value
// lies below the border level vanish first; `range` (1-255) softens the border.
int DrawImageThroughWipe(int x, int y, int image, int wipeImage, int borderLevel, int range);

// ---- Shapes (x2, y2 exclusive for boxes) -------------------------------------------------------
void DrawBox(int x1, int y1, int x2, int y2, uint32_t color, bool filled);
void DrawLine(int x1, int y1, int x2, int y2, uint32_t color, int thickness = 1);
// Ellipse centred on (cx, cy) with radii rx, ry.
void DrawOval(int cx, int cy, int rx, int ry, uint32_t color, bool filled);
void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, bool filled);

// ---- Filters (in place on an image or screen) --------------------------------------------------
// Hue in degrees (relative: rotated by; absolute: set to), saturation and brightness -255..255.
int ApplyHsbFilter(int image, bool absoluteHue, int hue, int saturation, int brightness);
// Gaussian blur; strength 100 is about one pixel of spread, `width` (8, 16, 32) caps the kernel.
int ApplyGaussianFilter(int image, int width, int strength);
int ApplyInvertFilter(int image);
// Levels: inputs inLow..inHigh are stretched to outLow..outHigh with gamma / 100 (all 0-255).
int ApplyLevelFilter(int image, int inLow, int inHigh, int gammaPercent, int outLow, int outHigh);

// ---- Mask screen: a screen-sized layer of 0 (drawing passes) and 1 (drawing blocked) ----------
int CreateMaskScreen();
void DeleteMaskScreen();
void FillMaskScreen(int value);
// A mask image: 1 where the file's pixel is bright and opaque, else 0. -1 on failure.
int LoadMaskImage(const std::string& path);
int GetMaskImageSize(int mask, int& width, int& height);
// Mode 0 writes only the mask image's 1s; mode 1 writes its whole rectangle.
int DrawMaskImage(int x, int y, int mask, int mode);
void DeleteMaskImage(int mask);
void DeleteAllMaskImages();
void SetMaskUse(bool on);
bool IsMaskScreenCreated();

// ---- Fonts and strings -------------------------------------------------------------------------
// Type bits: 1 edged, 2 anti-aliased (the usual values 0, 1, 0x22, 0x23).
enum FontTypeBits { FontTypeEdge = 1, FontTypeAntiAliased = 2 };

// Face names go through fontconfig, preferring Japanese faces, so "ＭＳ ゴシック" or "Meiryo" resolve
// to an installed Japanese font, and an empty name to the default Japanese face. A character the
// face lacks is drawn with the Japanese face. Thickness 0-9 (above 6 is bold). -1 on failure.
int CreateFontHandle(const std::string& faceUtf8, int size, int thickness, int type, int edgeSize = -1);
// Deleting handles keeps the glyph cache that all handles share.
void DeleteFontHandle(int font);
void DeleteAllFontHandles();
// Number of live font handles, and of glyphs in the shared cache (tests).
int CountFontHandles();
size_t CountCachedGlyphs();
// True when an installed font carries this family name.
bool IsFontFaceInstalled(const std::string& faceUtf8);
// The font used when a draw is given font -1.
void SetDefaultFont(const std::string& faceUtf8, int size, int thickness, int type);
// The default font's size alone; face, thickness and type stay.
void SetDefaultFontSize(int size);
int GetDefaultFontSize();
// (x, y) is the top left of the line. 0 on success, -1 when the font cannot draw.
int DrawString(int x, int y, const std::string& utf8, uint32_t color, int font, uint32_t edgeColor = 0);
// The line scaled by (scaleX, scaleY) with its top left at (x, y).
int DrawStringScaled(double x, double y, double scaleX, double scaleY, const std::string& utf8, uint32_t color,
                     int font, uint32_t edgeColor = 0);
// As DrawStringScaled, then turned by `angle` radians (clockwise on screen) about the point
// (x + centerX, y + centerY).
int DrawStringRotated(double x, double y, double centerX, double centerY, double scaleX, double scaleY, double angle,
                      const std::string& utf8, uint32_t color, int font, uint32_t edgeColor = 0);
int GetStringWidth(const std::string& utf8, int font);
bool IsFontHandleValid(int font);
int GetFontSize(int font);
