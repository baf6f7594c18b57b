#pragma once
// The text engine's walk of one pass, shared by the files that handle its codes: characters and
// style codes, icons and inline images, ruby. Only the engine's own files include it.
#include <set>
#include <string>

#include "screen/text_object.h"

namespace text_engine {

constexpr int kNoGapOverride = -1000000;

// Values that live for one pass only.
struct PassState {
    bool draw = false;
    double angle = 0, sX = 1, sY = 1;
    int dataVersion = 0;
    int lineHeight = 0;
    int antiAlias = 1;
    int charSpacing = 0;
    int letterSpacing = 0;
    int gapOverride = kNoGapOverride;
    int alignment = 0;
    bool instant = false;
    int itemsPlaced = 0;
    int lineFactor = 2;
    int shadow = 0;
    int imageScale = 100;
    int lineStartX = 0;
    std::set<std::string> reportedImages;  // missing inline images already reported this pass
};

// An image placed in the line like a character: its handle and its size in unscaled units.
struct InlinePiece {
    int handle = -1;
    int width = 0, height = 0;
    bool nearest = false;
};

class Engine {
public:
    Engine(TextObject& t, PassState& p) : t_(t), p_(p) {}
    // False ends the pass.
    bool Step();

private:
    bool Token(int length, int code);
    bool Argument(int count, int& value, int skip);
    void Character(const std::string& chars, int units);
    // Draws one character unless it lies off the screen; false when its font cannot draw it.
    bool DrawGlyph(const std::string& chars, int handle);
    // Draws a string at (X, Y) relative to the origin the way the pass draws, shadow first.
    void DrawText(double X, double Y, const std::string& chars, int handle);
    double AlignmentOffset() const;
    void LineBreak();
    int FontHandle(int& size);
    // Icons and inline images (codes 22, 31 and 23, 34).
    bool Icon(bool nearest);
    bool Image(bool nearest);
    void Place(const InlinePiece& piece);
    void DrawPiece(const InlinePiece& piece);
    // Ruby (code 9); false ends the pass.
    bool Ruby();

    TextObject& t_;
    PassState& p_;
};

}  // namespace text_engine
