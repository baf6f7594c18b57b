#pragma once
// One shown text with what the text engine needs to lay it out, reveal it and draw it: the
// tokenised text, the pen, the current style, the line measurements of the last layout pass,
// the reveal state and waits, and the colour table.
#include <string>
#include <vector>

struct TextObject {
    std::string workText;            // the copy the engine walks; `position` indexes its bytes
    std::string text;                // the tokenised text set by the owner
    std::string lastText;            // `text` at the last restart; a difference starts a new text
    float originX = 0, originY = 0;  // screen pixels
    int penX = 0, penY = 0;          // scaled units, relative to the origin
    int lineIndex = 0;
    int position = 0;
    int colorIndex = 0;
    int fontSize = 24;           // unscaled
    int edgeWidth = 0;           // 0..9; 0 = no outline
    double revealSpeed = 240.0;  // counted units per second
    double revealPos = 0.0;      // counted units revealed
    double prevRevealPos = 0.0;
    bool showAll = false;
    std::vector<int> lineWidths;        // per line, unscaled
    std::vector<int> lineTops;          // per line, unscaled
    std::vector<int> lineHeights;       // per line; in choice mode non-zero = selectable
    std::vector<int> lineWidthsScaled;  // per line, scaled (alignment)
    int faceSlot = 0;
    bool choiceMode = false;
    bool keyWaitActive = false;
    bool autoClose = false;
    int waitStopPos = 0;
    int waitFrames = 0;
    int keyWaitPos = 0;
    int maxLineWidth = 0;
    int maxLineWidthScaled = 0;
    int uncountedBytes = 0;  // bytes before `position` the reveal does not count
    int unitScale = 1;
    bool colorsDirty = true;
    int edgeColorIndex = -1;  // -1 = black
    int shadowColorIndex = -1;
    std::vector<int> colorTable;  // 0xRRGGBB per row of system-database type 12
    int nearestSampling = 0;
    int rubySize = 10;
    int errorMapEvent = -1;
    int errorCommonEvent = -1;
    int errorLine = -1;

    TextObject();
    // Begins the text anew from `text`.
    void Restart();
    // Names the event and line the run loop runs now in the engine's own reports.
    void TakeExecutionPoint();
    // The text engine: walks `workText` from byte 0, applying every code; a layout pass (draw
    // false) fills the line vectors, a draw pass draws what is revealed and may set the waits.
    void Process(bool draw, double angle, double scaleX, double scaleY);
    // Largest line width and largest line bottom of a layout pass; 0 x 0 without lines.
    void Measure(int& width, int& height);
    int ColorOrBlack(int index) const;
    void RecordLineMetrics(int height);
    // True once every byte of the text is revealed.
    bool FullyRevealed() const;
    // One update of the reveal (owners call it once per frame).
    void AdvanceReveal();
    bool operator==(const TextObject&) const = default;
};

// The legal font size for a requested size.
int ClampFontSize(int size);
// The font thickness setting (system value 125).
int GetFontThickness();
// Byte length of the UTF-8 character at `position` (at least 1, never past the end).
int CharacterByteLength(const std::string& text, int position);
