// Icon list texts and inline image option texts: any bytes give entries and options within
// their ranges, and selecting the piece of a real image never reaches outside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "screen/icon_table.h"
#include "screen/inline_image_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int sheet = [] {
        StartGraphics(16, 16);
        std::atexit(ShutdownGraphics);
        return CreateImage(48, 32);
    }();
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        for (const IconListEntry& entry : ParseIconList(text))
            if (entry.number < 0 || entry.number >= kIconCount || entry.fileName.rfind("BasicData/", 0) != 0)
                std::abort();
        return 0;
    }
    const InlineImageOptions options = ParseInlineImageOptions(text);
    if (options.columns < 1 || options.rows < 1 || options.waitOrPiece < 1) std::abort();
    // The remaining bits of the first byte pick the image scale and the frame counter.
    const int scale = (data[0] >> 1) * 2100;
    const int elapsed = (data[0] & 0x80) ? -123457 : 9999999;
    InlineImagePiece piece;
    if (SelectInlinePiece(options, sheet, scale, elapsed, piece)) {
        int w = 0, h = 0;
        if (GetImageSize(piece.handle, w, h) != 0 || w < 1 || h < 1 || w > 48 || h > 32) std::abort();
        if (piece.width < 0 || piece.height < 0) std::abort();
    }
    if (piece.derived != -1) DeleteImage(piece.derived);
    return 0;
}
