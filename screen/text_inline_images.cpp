// Icons and inline images in the text: placed at the pen like a character on the bottom of the
// line, scaled by the image size code, drawn plainly or turned with string pictures.
#include <algorithm>
#include <cmath>

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/internal_codes.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "screen/font_cache.h"
#include "screen/icon_table.h"
#include "screen/inline_image_options.h"
#include "screen/text_engine_pass.h"

namespace text_engine {
namespace {

void CoverLine(TextObject& t) {
    if (static_cast<int>(t.lineWidthsScaled.size()) <= t.lineIndex) t.lineWidthsScaled.resize(t.lineIndex + 1, 0);
}

// "処理地点:【マップEv m コモンEv c 行 l 】" from the text's own error fields.
std::string ErrorLocation(const TextObject& t) {
    std::string text = TranslateMessageUtf8(L"処理地点:【");
    if (t.errorMapEvent != -1) text += FormatString(TranslateMessageUtf8(L"マップEv %d "), t.errorMapEvent);
    if (t.errorCommonEvent != -1) text += FormatString(TranslateMessageUtf8(L"コモンEv %d "), t.errorCommonEvent);
    return text + FormatString(TranslateMessageUtf8(L"行 %d 】"), t.errorLine);
}

// The cached image of `name`, loaded when needed; -1 when there is none. A file that is not
// there is reported here (once per pass and name); one that cannot be read is reported by the
// loader. Nothing else is drawn in its place.
int CachedImage(const std::string& name, const TextObject& t, PassState& p) {
    const int cached = GetCachedGraphic(name, 0);
    if (cached > 0) return cached;
    if (!p.reportedImages.insert(name).second) return -1;
    if (GameFileExists(g_DataPath + name)) {
        if (LoadGraphicFile(1, 1, 0, name)) return GetCachedGraphic(name, 0);
        return -1;
    }
    ShowErrorBox(true, TranslateMessageUtf8(L"【エラー】\\i,\\iS,\\img,\\imgSで指定されたファイルが見つかりません！"),
                 name, ErrorLocation(t));
    return -1;
}

}  // namespace

bool Engine::Icon(bool nearest) {
    CoverLine(t_);
    int n = 0;
    if (!Argument(3, n, 0)) return false;
    // The three number bytes count for the reveal.
    t_.position += 3;
    const IconTable& icons = g_IconTable;
    if (n < 0 || n >= kIconCount || n >= static_cast<int>(icons.iconHandles.size()) || icons.iconHandles[n] < 1)
        return true;
    InlinePiece piece;
    piece.handle = icons.iconHandles[n];
    piece.width = ScaleInlineSize(icons.iconWidths[n], p_.imageScale);
    piece.height = ScaleInlineSize(icons.iconHeights[n], p_.imageScale);
    piece.nearest = nearest;
    Place(piece);
    return true;
}

bool Engine::Image(bool nearest) {
    CoverLine(t_);
    // Every byte of the file text and its bracket counts for the reveal.
    std::string fileText;
    const std::string& s = t_.workText;
    while (t_.position < static_cast<int>(s.size())) {
        const char c = s[t_.position++];
        if (c == ']') break;
        fileText += c == '\0' ? '\\' : c;
    }
    if (fileText.empty()) return true;
    const InlineImageOptions options = ParseInlineImageOptions(DecodeInternalCodes(fileText));
    const int image = CachedImage(options.fileName, t_, p_);
    if (image < 1) return true;
    InlineImagePiece selected;
    if (SelectInlinePiece(options, image, p_.imageScale, g_CoreState.systemState.elapsedFrames, selected))
        Place({selected.handle, selected.width, selected.height, nearest});
    if (selected.derived != -1) DeleteImage(selected.derived);
    return true;
}

void Engine::Place(const InlinePiece& piece) {
    p_.lineHeight = std::max(p_.lineHeight, piece.height);
    if (p_.draw) {
        const int sampling = GetDrawSampling();
        if (piece.nearest) SetDrawSampling(0);
        DrawPiece(piece);
        SetDrawSampling(sampling);
    }
    int w = piece.width;
    if (g_FontCache.fontResolutionPercent == 200) w = (2 / std::max(g_ScreenScale, 1)) * w;
    ++p_.itemsPlaced;
    t_.penX += (t_.unitScale * w) / 2 - (t_.unitScale * p_.charSpacing) / 2;
    if (!p_.draw) t_.RecordLineMetrics(p_.lineHeight);
}

void Engine::DrawPiece(const InlinePiece& piece) {
    const int w = piece.width, h = piece.height, lh = p_.lineHeight;
    const double sX = p_.sX, sY = p_.sY, A = AlignmentOffset();
    const double ox = t_.originX, oy = t_.originY;
    const int scale = std::max(g_ScreenScale, 1);
    if (p_.angle == 0) {
        const double x = ox + std::trunc(sX * t_.penX);
        const double y = oy + std::trunc(sY * (lh + t_.penY - h));
        const int right = g_ScreenWidth / scale * scale, bottom = g_ScreenHeight / scale * scale;
        if (x <= -scale * (2 * g_TileSize + std::trunc(sX * w)) || x >= right || y >= bottom ||
            y <= -scale * (std::trunc(h * sY) + 2 * g_TileSize))
            return;
    }
    const bool doubleResolution = g_FontCache.fontResolutionPercent == 200;
    const int lf = std::max(p_.lineFactor, 1);
    const double top = doubleResolution ? lf * (lh - 2 * h / lf) / 2 + t_.penY : t_.penY + lh - h;
    if (p_.angle != 0) {
        const double X = A + sX * t_.penX, Y = sY * top;
        const double ca = std::cos(p_.angle), sa = std::sin(p_.angle);
        const double zoom = scale * p_.imageScale / 100.0;
        DrawImageRotatedAt(ox + ca * X - sa * Y, oy + sa * X + ca * Y, 0, 0, sX * zoom, sY * zoom, p_.angle,
                           piece.handle, true);
        return;
    }
    auto at = [](double v) { return static_cast<int>(std::trunc(v)); };
    if (doubleResolution) {
        const int width = w * lf / scale, height = lf * lh / 2;  // whole units, as drawn
        DrawImageStretched(at(sX * t_.penX + ox + A), at(sY * top + oy), at(sX * (t_.penX + width) + ox + A),
                           at(sY * (height + t_.penY) + oy), piece.handle, true);
        return;
    }
    const int width = w * t_.unitScale / 2, lift = h * (t_.unitScale - 2) / 2;  // whole units, as drawn
    DrawImageStretched(at(ox + A + std::trunc(sX * t_.penX)), at(oy + std::trunc(sY * top)),
                       at(ox + A + std::trunc(sX * (t_.penX + width))), at(oy + sY * (t_.penY + lh + lift)),
                       piece.handle, true);
}

}  // namespace text_engine
