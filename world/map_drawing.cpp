/*
 * Loads, scrolls and draws the panorama and the fog through one shared set of functions; a
 * LayerMember binds them to the game state, messages and rules of one of the two. DrawLayer first
 * brings the image up to date, when the number differs from the one shown or a new setting is
 * pending, and then draws it in four pieces that wrap around the screen. Movement comes from the
 * scroll step, which leaves the offsets that drawing uses. Offsets and scroll positions count
 * eighths of an image pixel.
 */
#include "world/map_drawing.h"

#include <algorithm>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/internal_codes.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database.h"
#include "world/current_map.h"
#include "world/world_state.h"

std::vector<std::string> SplitLayerSetting(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    std::vector<std::string> parts;
    size_t start = 0;
    // Stops after three line breaks, so at most four parts come out and the last keeps the rest of
    // the text. Even empty text gives one part, so parts[0] always exists.
    while (parts.size() < 3) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

namespace {

// The game state one member of the family reads and writes, and how it differs.
struct LayerMember {
    bool fog;
    int32_t& number;
    int32_t& speedX;
    int32_t& speedY;
    int32_t& parallax;
    std::string& setting;
    uint8_t& pending;
    const wchar_t* numberMissing;
    const wchar_t* settingMissing;
    const wchar_t* tooSmall;
};

LayerMember Panorama() {
    Game_SystemState& s = g_CoreState.systemState;
    return {false,
            s.panoramaNumber,
            s.panoramaSpeedX,
            s.panoramaSpeedY,
            s.panoramaParallax,
            s.panoramaSetting,
            g_CoreState.runtime.layers.panoramaPending,
            L"遠景画像%d番に変更されましたが、画像がありません！",
            L"遠景画像が変更されましたが、以下の画像はありません！",
            L"変更された遠景画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
}

LayerMember Fog() {
    Game_SystemState& s = g_CoreState.systemState;
    return {true,
            s.fogNumber,
            s.fogSpeedX,
            s.fogSpeedY,
            s.fogParallax,
            s.fogSetting,
            g_CoreState.runtime.layers.fogPending,
            L"フォグ画像%d番に変更されましたが、画像がありません！",
            L"フォグ画像が変更されましたが、以下の画像はありません！",
            L"変更されたフォグ画像が、１画面以上のサイズになっていません！ > 横%d 縦%d (必須 %dx%d以上)"};
}

// Loads `name` as one piece: its cache entry and size, or -1 when it did not load.
int32_t LoadLayerImage(const std::string& name, int32_t& width, int32_t& height) {
    if (!LoadGraphicFile(1, 1, 0, name)) return -1;
    const int whole = GetCachedGraphic(name, 0);
    int w = 0, h = 0;
    GetImageSize(whole, w, h);
    // At least 1, because the scroll step takes remainders by the size.
    width = std::max(1, w), height = std::max(1, h);
    return g_GraphicCache.names.at(name);
}

int WholeImage(const ScrollingLayer& layer) {
    const std::vector<int>* handles = CachedGraphicHandles(layer.layerGraphic);
    return !handles || handles->empty() ? -1 : (*handles)[0];
}

// The offset within one image span and the accumulator kept near it. A target left of the
// image (a view that jumped far) wraps at once instead of showing a negative offset.
void WrapAxis(int64_t target, int64_t span, int32_t& offset, int32_t& scroll, int64_t accumulated) {
    int64_t wrapped = target % span;
    if (wrapped < 0) wrapped += span;
    offset = static_cast<int32_t>(wrapped);
    // Takes off whole spans, so the accumulator stays small without a visible jump. With a span of
    // 5120, scroll 0 and a step of 8, accumulated is 5128 and target 10248: the offset becomes 8
    // and the scroll 5128 - 10240 = -5112. The next step adds a span back and reaches offset 16.
    if (target > span || target < 0) accumulated -= target - wrapped;
    scroll = static_cast<int32_t>(std::clamp<int64_t>(accumulated, INT32_MIN, INT32_MAX));
}

void ScrollStep(ScrollingLayer& layer, const LayerMember& m) {
    if (m.number == -1 || layer.layerGraphic == -1) return;
    const CurrentMap& map = g_WorldState.currentMap;
    const int64_t w8 = 8 * int64_t{layer.layerImageWidth}, h8 = 8 * int64_t{layer.layerImageHeight};
    auto perUpdate = [&](int32_t speed) { return m.fog ? int64_t{speed} / FrameStep() : int64_t{speed} * FrameStep(); };
    const int64_t scrollX = int64_t{layer.layerScrollX} + perUpdate(m.speedX) + w8;
    const int64_t scrollY = int64_t{layer.layerScrollY} + perUpdate(m.speedY) + h8;
    // A parallax of 0 ties the layer to the screen. Otherwise the view's position enters the
    // target but not the accumulator: viewX 100 with parallax 2 gives -100, worked out anew on
    // each step.
    const int64_t px = m.parallax != 0 ? -2 * int64_t{map.viewX} / m.parallax : 0;
    const int64_t py = m.parallax != 0 ? -2 * int64_t{map.viewY} / m.parallax : 0;
    WrapAxis(w8 + scrollX + px + map.shakeOffsetX, w8, layer.layerOffsetX, layer.layerScrollX, scrollX);
    WrapAxis(h8 + scrollY + py + map.shakeOffsetY, h8, layer.layerOffsetY, layer.layerScrollY, scrollY);
}

void ChangeByNumber(ScrollingLayer& layer, const LayerMember& m) {
    layer.layerOffsetX = layer.layerOffsetY = layer.layerScrollX = layer.layerScrollY = 0;
    layer.layerGraphic = -1;
    layer.layerImageWidth = layer.layerImageHeight = 2;
    const int32_t n = m.number;
    if (n == -1) m.setting.clear();
    if (n != -1) {
        std::string name;
        // -1 means no layer, -2 an image named by the setting, and other numbers a row of type 13
        // in the system database.
        if (n == -2) {
            name = DecodeInternalCodes(m.setting);
        } else {
            name = g_DataState.systemDatabase.ReadString(13, n, 0);
            m.speedX = g_DataState.systemDatabase.ReadNumber(13, n, 1);
            m.speedY = g_DataState.systemDatabase.ReadNumber(13, n, 2);
            if (g_DataState.systemDatabase.types.size() >= 14 && g_DataState.systemDatabase.CountFields(13) >= 4)
                m.parallax = g_DataState.systemDatabase.ReadNumber(13, n, 3);
        }
        if (!name.empty()) {
            layer.layerGraphic = LoadLayerImage(name, layer.layerImageWidth, layer.layerImageHeight);
            if (layer.layerGraphic == -1) {
                ShowErrorBox(true, FormatString(TranslateMessageUtf8(m.numberMissing), n), name, "");
                m.setting.clear();
                // Marks the number as shown even though loading failed; otherwise DrawLayer would
                // try again and report the error on every draw.
                layer.shownNumber = n;
                return;
            }
            m.setting = name;
        }
    }
    layer.shownNumber = n;
    // Sets the offsets right away, so the first draw already includes the view's parallax and the
    // shake.
    if (n != -1 && layer.layerGraphic != -1) ScrollStep(layer, m);
}

void ApplySetting(ScrollingLayer& layer, const LayerMember& m) {
    // Cleared before anything can return, so a setting that fails is reported once and not on
    // every draw.
    m.pending = 0;
    std::string name = m.setting;
    if (m.setting.find('\n') != std::string::npos) {
        const std::vector<std::string> parts = SplitLayerSetting(m.setting);
        name = parts[0];
        if (parts.size() >= 2) m.speedX = ReadLeadingNumber(parts[1]);
        if (parts.size() >= 3) m.speedY = ReadLeadingNumber(parts[2]);
        if (parts.size() >= 4) m.parallax = std::clamp(ReadLeadingNumber(parts[3]), -999, 999);
        // Only the name is kept, so the numbers are not applied again. Parts missing from the
        // setting leave their values unchanged.
        m.setting = name;
    }
    name = DecodeInternalCodes(name);
    if (name.empty()) {
        // If the layer was showing something, the next DrawLayer finds the number changed and
        // clears the layer through ChangeByNumber.
        m.number = -1;
        return;
    }
    int32_t width = 0, height = 0;
    const int32_t entry = LoadLayerImage(name, width, height);
    if (entry == -1) {
        ShowErrorBox(true, TranslateMessageUtf8(m.settingMissing), name, "");
        layer.layerGraphic = -1;
        return;
    }
    layer.layerGraphic = entry;
    layer.layerImageWidth = width, layer.layerImageHeight = height;
    const int scale = std::max(1, g_ScreenScale);
    // The screen is measured in unscaled pixels: 1280 wide at scale 2 asks for 640. A smaller
    // image is reported but still used.
    if (width < g_ScreenWidth / scale || height < g_ScreenHeight / scale) {
        ShowErrorBox(true,
                     FormatString(TranslateMessageUtf8(m.tooSmall), width, height, g_ScreenWidth / scale,
                                  g_ScreenHeight / scale),
                     name,
                     TranslateMessageUtf8(
                         L"このままでは正常に表示されません、画像のサイズを１画面分に増やしてください"));
    }
    layer.layerOffsetX = layer.layerOffsetY = layer.layerScrollX = layer.layerScrollY = 0;
    // Both are set together, so DrawLayer does not take -2 for a new number and load the image
    // again.
    m.number = -2;
    layer.shownNumber = -2;
}

void SetMemberBlend(const LayerMember& m) {
    if (!m.fog) {
        if (g_SoftMode == 0) SetDrawBlendMode(BlendMode::None, 255);
        else if (g_SoftMode == 1) SetDrawBlendMode(BlendMode::Alpha, 254);
        return;
    }
    const int param = std::max(0, std::min(g_CoreState.systemState.fogOpacity, 255 - g_SoftMode));
    const int32_t blend = g_CoreState.systemState.fogBlend;
    const BlendMode mode = blend <= 0   ? BlendMode::Alpha
                           : blend == 1 ? BlendMode::Add
                           : blend == 2 ? BlendMode::Sub
                                        : BlendMode::MulAlpha;
    SetDrawBlendMode(mode, param);
}

// One copy of the image in four pieces, so that the offset wraps it around the screen.
struct LayerPieces {
    int w, h, ox, oy;
    struct Piece {
        int srcX, srcY, width, height, atX, atY;
    };
    // With a 640 by 480 image and offsets 100 and 50, piece 0 puts 540 by 430 pixels at (100, 50).
    // The parts pushed off the right and bottom edges fill the rest: piece 1 the corner at (0, 0),
    // piece 2 the left strip at (0, 50), piece 3 the top strip at (100, 0). Together they cover
    // exactly one image size.
    Piece Get(int i) const {
        switch (i) {
            case 0: return {0, 0, w - ox, h - oy, ox, oy};
            case 1: return {w - ox, h - oy, ox, oy, 0, 0};
            case 2: return {w - ox, 0, ox, h - oy, 0, oy};
            default: return {0, h - oy, w - ox, oy, ox, 0};
        }
    }
};

void DrawZoomed(ScrollingLayer& layer, int image, bool transparent) {
    const CurrentMap& map = g_WorldState.currentMap;
    for (int32_t* offset : {&layer.layerOffsetX, &layer.layerOffsetY}) {
        // An offset of 4 to 7 is less than an image pixel, so ox would be 0 and the left pieces
        // skipped, yet at scale 2 the seam already moves by one screen pixel. At 8 both move by a
        // full image pixel.
        if (*offset >= 4 && *offset <= 7) *offset = 8;
    }
    const int64_t s = std::max(1, g_ScreenScale), z = map.zoomPercent - 100;
    const int64_t w = layer.layerImageWidth, h = layer.layerImageHeight;
    const int64_t ox = layer.layerOffsetX / 8, oy = layer.layerOffsetY / 8;
    const int64_t cx = map.zoomCenterX, cy = map.zoomCenterY;
    // Left edge, seam and right edge after zooming about the centre. With width 640, ox 100,
    // centre 320, zoom 200 and scale 1 these are -320, -120 and 960.
    const int64_t xs[3] = {(-cx * z * s) / 100, ((ox - cx) * z * s) / 100 + (layer.layerOffsetX * s) / 8,
                           ((w - cx) * z * s) / 100 + w * s};
    const int64_t ys[3] = {(-cy * z * s) / 100, ((oy - cy) * z * s) / 100 + (layer.layerOffsetY * s) / 8,
                           ((h - cy) * z * s) / 100 + h * s};
    // Piece i is stretched between these corner indices of xs and ys.
    static const int kCorners[4][4] = {{1, 1, 2, 2}, {0, 0, 1, 1}, {0, 1, 1, 2}, {1, 0, 2, 1}};
    const LayerPieces pieces{static_cast<int>(w), static_cast<int>(h), static_cast<int>(ox), static_cast<int>(oy)};
    for (int i = 0; i < 4; ++i) {
        const LayerPieces::Piece p = pieces.Get(i);
        if (p.width <= 0 || p.height <= 0) continue;
        const int cut = DeriveSubImage(image, p.srcX, p.srcY, p.width, p.height);
        if (cut < 0) continue;
        const int* k = kCorners[i];
        auto at = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
        DrawImageStretched(at(xs[k[0]]), at(ys[k[1]]), at(xs[k[2]]), at(ys[k[3]]), cut, transparent);
        // The cut is made for this one draw; left undeleted, such handles would pile up with every
        // frame.
        DeleteImage(cut);
    }
}

void DrawLayer(ScrollingLayer& layer, const LayerMember& m) {
    if (layer.shownNumber != m.number) ChangeByNumber(layer, m);
    if (m.pending) ApplySetting(layer, m);
    if (m.number == -1 || layer.layerGraphic == -1) return;
    const int image = WholeImage(layer);
    if (image < 0) return;
    // A fog at opacity 0 or below leaves the map as it is.
    if (m.fog && std::min(g_CoreState.systemState.fogOpacity, 255 - g_SoftMode) <= 0) return;
    SetMemberBlend(m);
    const bool transparent = m.fog;
    if (int64_t{g_WorldState.currentMap.zoomPercent} * std::max(1, g_ScreenScale) != 100) {
        DrawZoomed(layer, image, transparent);
        return;
    }
    const LayerPieces pieces{layer.layerImageWidth, layer.layerImageHeight, layer.layerOffsetX / 8,
                             layer.layerOffsetY / 8};
    for (int i = 0; i < 4; ++i) {
        const LayerPieces::Piece p = pieces.Get(i);
        if (p.width > 0 && p.height > 0)
            DrawImageRect(p.atX, p.atY, p.srcX, p.srcY, p.width, p.height, image, transparent);
    }
}

}  // namespace

// The public functions differ only in the step they run and the member they build. The member is
// made afresh for each call, as it merely refers to the game state.
void ChangePanoramaByNumber(ScrollingLayer& layer) { ChangeByNumber(layer, Panorama()); }
void ChangeFogByNumber(ScrollingLayer& layer) { ChangeByNumber(layer, Fog()); }
void ApplyPanoramaSetting(ScrollingLayer& layer) { ApplySetting(layer, Panorama()); }
void ApplyFogSetting(ScrollingLayer& layer) { ApplySetting(layer, Fog()); }
void UpdatePanoramaScroll(ScrollingLayer& layer) { ScrollStep(layer, Panorama()); }
void UpdateFogScroll(ScrollingLayer& layer) { ScrollStep(layer, Fog()); }
void DrawPanorama(ScrollingLayer& layer) { DrawLayer(layer, Panorama()); }
void DrawFog(ScrollingLayer& layer) { DrawLayer(layer, Fog()); }
