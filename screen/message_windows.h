#pragma once
// The message and choice windows, built in place inside the game scene; their addresses are
// published for the interpreter. The message window reveals the message command's text and waits
// for the decide key; the choice window shows the choice command's lines in a box with a moving,
// blinking cursor and hands the chosen value back to the waiting context.
#include <string>
#include <vector>

#include "screen/text_object.h"

// Game updates each frame of a window's cursor animation stays on screen.
constexpr int kCursorFrameUpdates = 5;

struct MessageWindow {
    TextObject textObject;
    bool active = false;
    bool cursorShown = false;
    int cursorImage = -1;
    int placed = 0;
    int startDelay = 0;
    int cursorCounter = 0;
    int cursorFrames = 1;
    int cursorWidth = 0, cursorHeight = 0;
    bool cursorLoaded = false;

    MessageWindow() = default;
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    ~MessageWindow();
    // (Re)loads the key-wait cursor from the system database.
    void LoadWaitCursor();
    void Update();
    void Draw();
    // Closes the message at once and releases the waiting context.
    void Clear();

private:
    void Start();
    void Place();
    void DrawCursor();
};

struct ChoiceWindow {
    TextObject textObject;
    int boxVisible = 0;
    bool active = false;
    std::vector<int> frameImages;   // the whole box image, then its 3 x 3 pieces
    std::vector<int> cursorImages;  // the whole cursor image, then 3 x (3 x cursorFrames) pieces
    int framePieceWidth = 0, framePieceHeight = 0;
    int cursorPieceWidth = 0, cursorPieceHeight = 0;
    int cursorFrames = 1;
    int cursorCounter = 0;
    int cursorImage = -1;
    int boxAlpha = 0;
    int blinkPhase = 0;
    int blinkAlpha = 0;
    int cursor = 0;  // the selected line, or after a decision the result
    int opened = 0;
    int boxX = 0, boxY = 0;
    int boxWidth = 0, boxHeight = 0;
    int startDelay = 0;
    bool frameLoaded = false, cursorLoaded = false;

    ChoiceWindow();
    ChoiceWindow(const ChoiceWindow&) = delete;
    ChoiceWindow& operator=(const ChoiceWindow&) = delete;
    ~ChoiceWindow();
    void LoadImages();
    void FreeGraphics();
    void Open();
    void Update();
    void Draw();
    // Ends the choice with the current cursor as its result.
    void Clear();

private:
    void Start();
    void HandleInput();
    // Moves the cursor by `step` (+1 or -1) to the next selectable line, wrapping.
    void MoveCursor(int step);
    bool Selectable(int line) const;
    // The cursor and hit rectangle of a line, unscaled.
    void LineRect(int line, int& left, int& top, int& right, int& bottom) const;
};

// Row `row` of system-database type 10 (window images): its file name and its frame count (at
// least 1). A game without that row gets an empty name and no report.
std::string WindowImageName(int row);
int WindowImageFrames(int row);

// Draws the nine pieces (handles[first .. first + 8]) into the rectangle, scaled to the screen.
void DrawNinePieces(const std::vector<int>& handles, int first, int left, int top, int right, int bottom,
                    int pieceWidth, int pieceHeight);

extern MessageWindow* g_MessageWindow;
extern ChoiceWindow* g_ChoiceWindow;
