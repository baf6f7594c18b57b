#pragma once
// The option prefixes of an inline image's file text (the codes \img[ and \imgS[):
// "<CUT/Xx1-x2/Yy1-y2>name", "<ANIME/Xcols/Yrows/wait>name" and "<DIV/Xcols/Yrows/piece>name".
#include <string>

struct InlineImageOptions {
    enum Mode { kWhole = 0, kCut = 1, kAnimation = 2, kDivision = 3 };
    Mode mode = kWhole;
    // Cut: the rectangle's corners. Animation and division: columns, rows (each at least 1),
    // and the frame wait or the piece number (at least 1).
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int columns = 1, rows = 1, waitOrPiece = 1;
    std::string fileName;
};

// Reads the options of a decoded file text. A prefix that is too short or lacks one of its
// separators is no option: the whole text is then the file name.
InlineImageOptions ParseInlineImageOptions(const std::string& fileText);

// An image size at a percentage (the image size code), kept within what a screen can show.
int ScaleInlineSize(int size, int percent);

// The part of an image an inline image shows, with its size in unscaled units.
struct InlineImagePiece {
    int handle = -1;
    int width = 0, height = 0;
    int derived = -1;  // a sub-image made for the piece, released by the caller
};

// Selects the piece of `image` the options name (cut rectangle, animation frame at
// `elapsedFrames`, division piece numbered from 1 in row order) and its size at `scalePercent`.
// False when nothing is to be placed.
bool SelectInlinePiece(const InlineImageOptions& options, int image, int scalePercent, int elapsedFrames,
                       InlineImagePiece& piece);
