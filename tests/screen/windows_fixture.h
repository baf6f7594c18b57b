/*
 * Lets a test drive MessageWindow and ChoiceWindow without a scene or image files. A test puts
 * text into the shared runtime record with ShowMessage or ShowChoice, sets keys in the input
 * record and calls Frame, which updates and draws both windows. The windows report back through
 * the waiter, whose messageWait drops to 0 when they are done and whose branch slot receives the
 * choice. Images are built after the last StartScreen, because restarting the graphics drops the
 * handles.
 */
#pragma once
// The message and choice windows driven frame by frame in process, with images made by code.
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/input_state.h"
#include "interpreter/event_interpreter.h"
#include "screen/message_windows.h"
#include "tests/screen/text_fixture.h"

class Windows : public TextTest {
protected:
    EventInterpreter waiter;
    std::unique_ptr<MessageWindow> message;
    std::unique_ptr<ChoiceWindow> choice;

    void SetUp() override {
        TextTest::SetUp();
        // TextTest::SetUp has already started a larger screen with tile size 32, so the size and
        // the tile size are replaced only after it.
        StartScreen(320, 240);
        g_TileSize = 16;
        g_CoreState.systemState.messageSpeed = 240;
        g_CoreState.systemState.messageValue = 0;  // no display wait
        g_CoreState.inputState = InputStateRecord();
        message = std::make_unique<MessageWindow>();
        choice = std::make_unique<ChoiceWindow>();
        // With the flag off, the hand-set table is the one the text uses.
        message->textObject.colorsDirty = false;
        message->textObject.colorTable = {0xFFFFFF, 0xFF4040};
        choice->textObject.colorsDirty = false;
        choice->textObject.colorTable = {0xFFFFFF, 0xFF4040};
    }
    void TearDown() override {
        // The windows go before TextTest::TearDown shuts down the graphics their images belong to.
        message.reset();
        choice.reset();
        g_CoreState.inputState = InputStateRecord();
        TextTest::TearDown();
    }
    void ShowMessage(const std::string& source) {
        g_CoreState.runtime.message.text = ExpandTextCodes(source, -1, -1, 0);
        g_CoreState.runtime.message.ownerState = 1;
        g_CoreState.runtime.message.owner = &waiter;
        // Copied at this moment, so a test must set messageValue before it calls ShowMessage.
        g_CoreState.runtime.message.settingCopy =
            g_CoreState.systemState.messageValue;  // as the message command copies it
        waiter.messageWait = 1;
    }
    void ShowChoice(const std::vector<std::string>& lines, int cancelValue = -1, int options = 0) {
        g_CoreState.runtime.choice.text.clear();
        for (const std::string& line : lines)
            g_CoreState.runtime.choice.text += ExpandTextCodes(line, -1, -1, 0) + "\n";
        g_CoreState.runtime.choice.count = static_cast<int>(lines.size());
        g_CoreState.runtime.choice.cancelValue = cancelValue;
        g_CoreState.runtime.choice.options = options;
        g_CoreState.runtime.choice.indent = 0;
        g_CoreState.runtime.choice.owner = &waiter;
        waiter.messageWait = 1;
    }
    // One frame as the scene runs it: choice before message, then both drawn.
    void Frame() {
        choice->Update();
        message->Update();
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x182040);
        message->Draw();
        choice->Draw();
        // Keys last for one frame, so a test sets them again before each Frame that should see
        // them.
        g_CoreState.inputState = InputStateRecord();
    }
    // An image of `frames` frames stacked vertically, each a framed square in its own colour.
    static int MakeFramedImage(int side, int frames, uint32_t fill) {
        int image = CreateDrawScreen(side, side * frames, true);
        int target = GetDrawTarget();
        SetDrawTarget(image);
        for (int f = 0; f < frames; ++f) {
            DrawBox(0, f * side, side, (f + 1) * side, 0xFFFFFF, true);
            // Frame 0 keeps the plain fill colour, which tests can search for on the screen.
            DrawBox(2, f * side + 2, side - 2, (f + 1) * side - 2, fill + 0x303000 * f, true);
        }
        SetDrawTarget(target);
        return image;
    }
    void GiveChoiceImages() {
        int box = MakeFramedImage(24, 1, 0x204080);
        choice->frameImages = {box};
        DivideImage(box, 3, 3, choice->frameImages);
        choice->framePieceWidth = choice->framePieceHeight = 8;
        choice->frameLoaded = true;
        choice->cursorFrames = 2;
        choice->cursorImage = MakeFramedImage(12, 2, 0x806020);
        choice->cursorImages = {choice->cursorImage};
        // Two frames of 12 x 12 make a 12 x 24 image; cut 3 by 6 it gives 18 pieces of 4 x 4, nine
        // to a frame.
        DivideImage(choice->cursorImage, 3, 6, choice->cursorImages);
        choice->cursorPieceWidth = choice->cursorPieceHeight = 4;
        choice->cursorLoaded = true;
    }
    void GiveMessageCursor() {
        message->cursorImage = MakeFramedImage(12, 4, 0xC04040);
        message->cursorFrames = 4;
        message->cursorWidth = 12;
        message->cursorHeight = 48;
        message->cursorLoaded = true;
    }
    bool ScreenHasInk() {
        for (uint32_t p : GetImagePixels(GetBackScreen()))
            if (p != 0xFF182040u) return true;
        return false;
    }
};
