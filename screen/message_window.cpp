// The message window: takes the message the message command left in the run-time record, waits
// the display wait, reveals it at the message speed with its waits, shows the key-wait cursor and
// closes on a key, by itself or with its chained choice, releasing the waiting context.
#include <algorithm>
#include <cmath>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/event_interpreter.h"
#include "screen/message_windows.h"

namespace {
// Frames each cursor picture stays.
// Speed that shows a whole text in one update.
constexpr double kInstantSpeed = 1.5e9;
}  // namespace

// The window owns its cursor image; copying is deleted, so no second window can delete the same
// handle.
MessageWindow::~MessageWindow() {
    if (cursorImage != -1) DeleteImage(cursorImage);
}

// Also resets the display state. The message text in the record stays, so if one is waiting there
// the next Update starts it again.
void MessageWindow::LoadWaitCursor() {
    if (cursorImage != -1) DeleteImage(cursorImage);
    cursorImage = -1;
    active = cursorShown = false;
    placed = startDelay = 0;
    const std::string name = WindowImageName(0);
    // Must be at least 1: Update takes a remainder by it and DrawCursor divides by it.
    cursorFrames = WindowImageFrames(0);
    cursorImage = name.empty() ? -1 : LoadImageDivided(1, 1, nullptr, false, name);
    cursorLoaded = cursorImage != -1;
    cursorWidth = cursorHeight = 0;
    if (cursorLoaded) GetImageSize(cursorImage, cursorWidth, cursorHeight);
    cursorCounter = 0;
    textObject.colorsDirty = true;
}

// Runs one step per game update: first the start delay, then the reveal, then either the open
// message or the look for a new one. Each stage returns early, so a key press is used by one stage
// at most.
void MessageWindow::Update() {
    // Cleared on each update and set again below, so it reads 1 just while the whole text stands
    // without a key wait.
    g_CoreState.runtime.message.revealed = 0;                 // message revealed
    g_CoreState.runtime.systemValueInts[0] = active ? 1 : 0;  // message shown (system value 12)
    // With 3 frames the counter runs 0 to 14, and DrawCursor divides it by 5 to get picture 0 to
    // 2.
    cursorCounter = (cursorCounter + 1) % (kCursorFrameUpdates * cursorFrames);
    // Keys and close requests are not looked at during the delay. Placing again at its end picks
    // up a window position changed in the meantime.
    if (startDelay > 0) {
        if (--startDelay == 0) Place();
        return;
    }
    textObject.AdvanceReveal();
    const bool choiceFollows = g_CoreState.runtime.message.choiceFollows != 0;
    const bool mouse = g_CoreState.systemState.windowKeyMode == 1;
    const bool key = g_CoreState.inputState.decidePressed || g_CoreState.inputState.cancelPressed ||
                     (mouse && g_CoreState.inputState.mouseLeftPressed);
    if (active) {
        if (!choiceFollows && g_CoreState.runtime.message.windowClose) {
            Clear();
            return;
        }
        // A key wait inside the text: the key ends the wait and nothing more, so the same press
        // cannot also close the message.
        if (textObject.keyWaitActive) {
            cursorShown = true;
            if (key) textObject.keyWaitActive = false;
            return;
        }
        if (!textObject.FullyRevealed()) return;
        g_CoreState.runtime.message.revealed = 1;
        cursorShown = true;
        if (!choiceFollows) {
            if (key || textObject.autoClose) Clear();
        } else {
            // With a chained choice the message shows no cursor and ignores the keys; it stays
            // open until the choice hands over.
            cursorShown = false;
            if (g_CoreState.runtime.choice.handOver != 0) Clear();  // the chained choice was decided
        }
        return;
    }
    if (g_CoreState.runtime.message.text.empty()) {
        // Clear leaves placed set, so this runs once on the first idle update after a message.
        if (placed) {
            placed = 0;
            g_CoreState.runtime.windowOpen = 0;
        }
        return;
    }
    Start();
}

void MessageWindow::Start() {
    active = true;
    // A speed of 0 or below would never reveal the text and so never let it close: show it whole.
    const int speed = g_CoreState.systemState.messageSpeed;
    textObject.revealSpeed = speed > 0 ? static_cast<double>(static_cast<float>(speed)) : kInstantSpeed;
    g_CoreState.runtime.windowOpen = 1;
    textObject.lastText.clear();
    textObject.text = g_CoreState.runtime.message.text;
    // From data version 3.15 on the delay comes with the message; older data uses the system-wide
    // value.
    startDelay = g_GameInfo.DataVersion() >= kDataVersion3_15 ? g_CoreState.runtime.message.settingCopy
                                                              : g_CoreState.systemState.messageValue;
    textObject.Process(false, 0, 1.0, 1.0);
    Place();
}

// Each axis falls back to its default on -1 by itself. The defaults are already screen pixels and
// are not scaled: 640 x 480 gives x 16 and y 304. Other positions are game pixels and are
// multiplied by the screen scale.
void MessageWindow::Place() {
    const int x = g_CoreState.systemState.messageWindowX, y = g_CoreState.systemState.messageWindowY;
    const int defaultX = g_ScreenWidth / 2 / 20;  // whole pixels
    textObject.originX = x == -1 ? static_cast<float>(defaultX) : static_cast<float>(x * g_ScreenScale);
    textObject.originY = y == -1 ? static_cast<float>(std::trunc(g_ScreenHeight * 9.5 / 15))
                                 : static_cast<float>(y * g_ScreenScale);
    placed = 1;
}

void MessageWindow::DrawCursor() {
    SetDrawBlendMode(g_SoftMode ? BlendMode::Alpha : BlendMode::None, g_SoftMode ? 254 : 255);
    // The frames lie one below the other in the cursor image.
    const int fh = cursorHeight / cursorFrames;
    const int frame = std::min(cursorCounter / kCursorFrameUpdates, cursorFrames - 1);
    const int px = g_CoreState.systemState.messagePlacementX, py = g_CoreState.systemState.messagePlacementY;
    const int left = px - cursorWidth / 2;
    int top;
    if (g_CoreState.systemState.messageWindowY == -1) {
        // Already in screen pixels, unlike the other branch, which is scaled at its end; a height
        // of 480 gives 454.
        top = static_cast<int>(std::trunc(g_ScreenHeight * 14.2 / 15));
        if (g_ScreenScale < 2) {
            DrawImageRect(left, top, 0, frame * fh, cursorWidth, fh, cursorImage, true);
            return;
        }
    } else {
        // The bound is in game pixels, like the position it limits.
        const int gameHeight = g_ScreenHeight / g_ScreenScale;
        top = std::max(0, std::min(static_cast<int>(std::trunc(gameHeight * 14.5 / 15)),
                                   g_CoreState.systemState.messageWindowY + py));
        if (g_ScreenScale < 2) {
            DrawImageRect(left, top, 0, frame * fh, cursorWidth, fh, cursorImage, true);
            return;
        }
        top *= g_ScreenScale;
    }
    // The right edge is computed from the rounded half, so an odd width is kept: 25 runs from px -
    // 12 to px + 13. The sub-image lives for this one draw and is deleted below.
    const int piece = DeriveSubImage(cursorImage, 0, frame * fh, cursorWidth, fh);
    DrawImageStretched(left * g_ScreenScale, top, (cursorWidth - cursorWidth / 2 + px) * g_ScreenScale,
                       top + fh * g_ScreenScale, piece, true);
    DeleteImage(piece);
}

void MessageWindow::Draw() {
    if (cursorLoaded && cursorShown && cursorImage != -1) DrawCursor();
    if (startDelay <= 0) {
        // DrawCursor may have left its own blend mode set, which would otherwise apply to the
        // text.
        SetDrawBlendMode(BlendMode::None, 255);
        textObject.Process(true, 0, 1.0, 1.0);
    }
}

// Ends the message and lets the interpreter go on. The waiting context is released before its
// pointer is dropped, and the emptied text keeps Update from starting the same message again.
void MessageWindow::Clear() {
    cursorShown = false;
    textObject.text.clear();
    active = false;
    if (g_CoreState.runtime.message.ownerState == 1 && g_CoreState.runtime.message.owner)
        g_CoreState.runtime.message.owner->messageWait = 0;
    g_CoreState.runtime.message.windowClose = 0;
    g_CoreState.runtime.message.text.clear();
    g_CoreState.runtime.message.ownerState = -1;
    g_CoreState.runtime.message.owner = nullptr;
    g_CoreState.runtime.windowOpen = 0;
    g_CoreState.runtime.message.choiceFollows = 0;
    g_CoreState.runtime.choice.handOver = 0;
}
