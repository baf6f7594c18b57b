/*
 * Turns the option prefix of an inline image's file text into a mode with numbers, then turns
 * those into the piece to draw. ParseInlineImageOptions tries each known prefix and lets
 * ReadFields collect the numbers and find the name. SelectInlinePiece takes the parsed options
 * with a loaded image and cuts the sub-image, and ScaleInlineSize gives its size.
 */
#include "screen/inline_image_options.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "core/string_utils.h"

namespace {

// Reads a number after the prefix and after each separator but the last, finding each separator
// after the end of the previous one; the name follows the last. False when a separator is missing.
bool ReadFields(const std::string& text, size_t at, const std::vector<std::string_view>& separators,
                std::vector<int>& values, size_t& nameStart) {
    // There is one value per separator: "<DIV/X4/Y2/3>a.png" yields 4, 2 and 3, and the name
    // starts after ">".
    values.push_back(ReadLeadingNumber(text, at));
    for (size_t i = 0; i < separators.size(); ++i) {
        const size_t found = text.find(separators[i], at);
        if (found == std::string::npos) return false;
        at = found + separators[i].size();
        if (i + 1 < separators.size()) values.push_back(ReadLeadingNumber(text, at));
    }
    nameStart = at;
    return true;
}

}  // namespace

int ScaleInlineSize(int size, int percent) {
    // Multiplied in 64 bits so that a large percentage cannot overflow before the clamp to
    // 0..65536; 30 at 150 percent gives 45.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(size) * percent / 100, 0, 1 << 16));
}

InlineImageOptions ParseInlineImageOptions(const std::string& fileText) {
    InlineImageOptions options;
    options.fileName = fileText;
    struct Prefix {
        const char* text;
        size_t minimumLength;
        InlineImageOptions::Mode mode;
        std::vector<std::string_view> separators;
    };
    static const Prefix prefixes[] = {
        {"<CUT/X", 14, InlineImageOptions::kCut, {"-", "/Y", "-", ">"}},
        {"<ANIME/X", 14, InlineImageOptions::kAnimation, {"/Y", "/", ">"}},
        {"<DIV/X", 12, InlineImageOptions::kDivision, {"/Y", "/", ">"}},
    };
    for (const Prefix& prefix : prefixes) {
        const std::string_view start = prefix.text;
        if (fileText.size() < prefix.minimumLength || fileText.compare(0, start.size(), start) != 0) continue;
        std::vector<int> values;
        size_t nameStart = 0;
        // Mode and name are still the defaults here, so values already read from a broken prefix
        // are dropped.
        if (!ReadFields(fileText, start.size(), prefix.separators, values, nameStart)) return options;
        options.mode = prefix.mode;
        options.fileName = fileText.substr(nameStart);
        if (prefix.mode == InlineImageOptions::kCut) {
            options.x1 = values[0], options.x2 = values[1], options.y1 = values[2], options.y2 = values[3];
        } else {
            options.columns = std::max(values[0], 1);
            options.rows = std::max(values[1], 1);
            options.waitOrPiece = std::max(values[2], 1);
        }
        return options;
    }
    return options;
}

bool SelectInlinePiece(const InlineImageOptions& o, int image, int scalePercent, int elapsedFrames,
                       InlineImagePiece& piece) {
    int iw = 0, ih = 0;
    if (GetImageSize(image, iw, ih) != 0 || iw <= 0 || ih <= 0) return false;
    piece.handle = image;
    if (o.mode == InlineImageOptions::kCut) {
        // The second corner is exclusive: 10 to 42 is 32 wide. An empty or reversed rectangle
        // places nothing.
        const int64_t width = std::min<int64_t>(static_cast<int64_t>(o.x2) - o.x1, iw);
        const int64_t height = std::min<int64_t>(static_cast<int64_t>(o.y2) - o.y1, ih);
        if (width <= 0 || height <= 0) return false;
        piece.handle = piece.derived =
            DeriveSubImage(image, o.x1, o.y1, static_cast<int>(width), static_cast<int>(height));
    } else if (o.mode != InlineImageOptions::kWhole) {
        const int ph = std::max(1, ih / std::max(o.rows, 1)), pw = std::max(1, iw / std::max(o.columns, 1));
        // Counted again from the piece width, as rounding down can make room for more: 10 pixels
        // in 4 columns gives pieces 2 wide, so 5 columns.
        const int columns = iw / pw;
        const int pieces = columns * (ih / ph);
        if (pieces <= 0) return false;
        // A piece number past the end selects the last piece.
        int f = std::clamp(o.waitOrPiece, 1, pieces) - 1;
        // With a wait of 5 and 8 pieces, frame 42 gives 42 / 5 = 8, which wraps to piece 0. Adding
        // the count keeps a negative frame in range.
        if (o.mode == InlineImageOptions::kAnimation)
            f = (elapsedFrames / std::max(o.waitOrPiece, 1) % pieces + pieces) % pieces;
        // Row order: with 4 columns, index 5 is column 1 of row 1.
        piece.handle = piece.derived = DeriveSubImage(image, pw * (f % columns), f / columns * ph, pw, ph);
    }
    // piece.derived may already be set when this returns false, so the caller must look at it then
    // too.
    if (piece.handle == -1 || GetImageSize(piece.handle, iw, ih) != 0) return false;
    piece.width = ScaleInlineSize(iw, scalePercent);
    piece.height = ScaleInlineSize(ih, scalePercent);
    return true;
}
