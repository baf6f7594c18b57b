// The message and choice windows driven frame by frame in process: reveal, waits, the key-wait
// cursor, closing, the choice box with its cursor, keys and results, and stored frames.
#include "core/core_state.h"
#include "core/input_state.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "tests/screen/windows_fixture.h"

namespace {

// 240 units per second at 30 updates are 8 per update. The text has ten full-width characters, 20
// units, so it opens in the first frame, stands at 8 and 16 in the next two and is whole in the
// fourth.
TEST_F(Windows, MessageRevealsEightUnitsPerUpdateAndClosesOnlyOnceRevealed) {
    GiveMessageCursor();
    g_CoreState.systemState.messagePlacementX = 300;
    ShowMessage("あいうえおかきくけこ");
    Frame();
    EXPECT_EQ(g_CoreState.runtime.systemValueInts[0], 0) << "shown from the next update on";
    EXPECT_EQ(message->textObject.originX, 8.0f);
    EXPECT_EQ(message->textObject.originY, 152.0f);
    Frame();
    EXPECT_EQ(g_CoreState.runtime.systemValueInts[0], 1);
    EXPECT_EQ(message->textObject.revealPos, 8.0);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/message_reveal_4.png");
    // This press falls into the third frame, with 16 of 20 units shown.
    g_CoreState.inputState.decidePressed = 1;
    Frame();
    EXPECT_FALSE(g_CoreState.runtime.message.text.empty()) << "decide does nothing during the reveal";
    Frame();
    EXPECT_TRUE(message->cursorShown);
    EXPECT_EQ(g_CoreState.runtime.message.revealed, 1) << "revealed";
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/message_revealed.png");
    for (int i = 0; i < 5; ++i) Frame();
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/message_cursor_frame2.png");
    g_CoreState.inputState.decidePressed = 1;
    Frame();
    EXPECT_TRUE(g_CoreState.runtime.message.text.empty());
    EXPECT_EQ(waiter.messageWait, 0) << "the waiting context goes on";
    EXPECT_FALSE(ScreenHasInk());
    Frame();
    EXPECT_EQ(g_CoreState.runtime.systemValueInts[0], 0);
}

TEST_F(Windows, DisplayWaitKeyWaitAutoCloseAndSpeedZero) {
    // Set before ShowMessage, which copies it as the display wait of this message.
    g_CoreState.systemState.messageValue = 30;
    ShowMessage("あ");
    for (int i = 0; i < 30; ++i) {
        Frame();
        EXPECT_FALSE(ScreenHasInk()) << "frame " << i;
    }
    Frame();
    Frame();
    EXPECT_TRUE(ScreenHasInk());
    // Drops the message without a key, so the next part starts from a closed window.
    message->Clear();

    g_CoreState.systemState.messageValue = 0;
    ShowMessage("あ\\!い");
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(message->textObject.keyWaitActive);
    EXPECT_TRUE(message->cursorShown);
    g_CoreState.inputState.cancelPressed = 1;
    Frame();
    EXPECT_FALSE(message->textObject.keyWaitActive);
    // Frame cleared the press, so these frames finish the text with no key down and the message
    // has to stay open.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(g_CoreState.runtime.message.text.empty()) << "the key that ended the key wait does not close";
    message->Clear();

    ShowMessage("あい\\^");
    // The first frame opens the message, the second reveals all 4 units and reaches the code, the
    // third closes it. The limit of 20 keeps a message that never closes from hanging the test.
    int frames = 0;
    while (!g_CoreState.runtime.message.text.empty() && frames < 20) Frame(), ++frames;
    EXPECT_EQ(frames, 3) << "auto-close in the update after the pass that reached the code";

    // A speed of 0 or below would never reveal the text: it shows whole at once.
    for (int speed : {0, -50}) {
        g_CoreState.systemState.messageSpeed = speed;
        // Fifteen characters are 30 units, which would take four updates at the usual speed of
        // 240; here the second frame must show them all.
        ShowMessage("あいうえおかきくけこさしすせそ");
        Frame();
        Frame();
        EXPECT_TRUE(message->textObject.FullyRevealed()) << speed;
        g_CoreState.inputState.decidePressed = 1;
        Frame();
        EXPECT_TRUE(g_CoreState.runtime.message.text.empty()) << speed;
    }
}

TEST_F(Windows, KeyWaitCursorStaysOnTheDoubledScreen) {
    // The screen now holds 320 x 240 game pixels. It is started before GiveMessageCursor, whose
    // image would otherwise be lost with the old graphics.
    StartScreen(640, 480, 2);
    GiveMessageCursor();
    g_CoreState.systemState.messageWindowY = 200;  // game pixels
    g_CoreState.systemState.messagePlacementX = 100;
    g_CoreState.systemState.messagePlacementY = 100;
    ShowMessage("a");
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(message->cursorShown);
    // Looks for the fill colour of the cursor's first frame. Clamping against 480 and doubling
    // afterwards would allow a position down to 960, below the screen.
    bool red = false;
    for (uint32_t p : GetImagePixels(GetBackScreen())) red = red || p == 0xFFC04040u;
    EXPECT_TRUE(red) << "the cursor is clamped in game pixels, then doubled";
}

TEST_F(Windows, ChoiceOpensFadesInAndMovesItsBlinkingCursor) {
    GiveChoiceImages();
    ShowChoice({"はい", "いいえ", "たぶん"});
    Frame();
    EXPECT_EQ(choice->startDelay, 4);
    EXPECT_EQ(choice->boxX, 160 - choice->boxWidth / 2);
    EXPECT_EQ(choice->boxWidth, 72);
    // The first frame set the delay to 4. Four of these five frames use it up and the fifth makes
    // the first fade step.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(choice->boxAlpha, 64) << "four updates of delay, then the fade";
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/choice_fading_in.png");
    // The fade goes on by 64: 128, 192, then 256 held at 255.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(choice->boxAlpha, 255);
    EXPECT_EQ(g_CoreState.runtime.choice.result, 0);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/choice_open.png");
    // 2 moves the cursor down and 8 moves it up.
    g_CoreState.inputState.repeat4 = 2;
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, 1);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/choice_moved.png");
    const int alpha = choice->blinkAlpha;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_NE(choice->blinkAlpha, alpha) << "the cursor blinks";
    g_CoreState.inputState.repeat4 = 8;
    Frame();
    g_CoreState.inputState.repeat4 = 8;
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, 2) << "up from the first line wraps to the last";
    g_CoreState.inputState.decidePressed = 1;
    Frame();
    EXPECT_EQ(waiter.BranchSlot(0), 4);
    EXPECT_EQ(waiter.messageWait, 0);
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, -1);
}

// Decide and cancel store the line or the cancel value plus 2. The options are bits: 1 allows the
// left exit with 100, 2 the right exit with 101 and 4 the abort with 102. A key whose option is
// missing leaves the choice open.
TEST_F(Windows, KeysDecideTheValuesTheBranchesExpect) {
    struct Case {
        const char* name;
        int cancelValue, options;
        void (*press)(InputStateRecord&);
        int slot;  // -1: still open
    } cases[] = {
        {"decide", -1, 0, [](InputStateRecord& s) { s.decidePressed = 1; }, 2},
        {"cancel", 2, 0, [](InputStateRecord& s) { s.cancelPressed = 1; }, 4},
        {"cancel not allowed", -1, 0, [](InputStateRecord& s) { s.cancelPressed = 1; }, -1},
        {"left exit", -1, 1, [](InputStateRecord& s) { s.leftHeld = 1; }, 100},
        {"right exit", -1, 2, [](InputStateRecord& s) { s.rightHeld = 1; }, 101},
        {"left without option", -1, 2, [](InputStateRecord& s) { s.leftHeld = 1; }, -1},
    };
    for (const Case& c : cases) {
        ShowChoice({"a", "b"}, c.cancelValue, c.options);
        // No branch value is -7, so a slot that still holds it was not written.
        waiter.BranchSlot(0) = -7;
        // Six frames cover the opening, the four updates of delay and the first fade step; the key
        // is pressed in the seventh.
        for (int i = 0; i < 6; ++i) Frame();
        c.press(g_CoreState.inputState);
        Frame();
        EXPECT_EQ(waiter.BranchSlot(0), c.slot == -1 ? -7 : c.slot) << c.name;
        EXPECT_EQ(g_CoreState.runtime.choice.text.empty(), c.slot != -1) << c.name;
        // Needed for the cases that stay open, so that the next case begins with no text and an
        // idle window.
        choice->Clear();
        Frame();
    }
    ShowChoice({"a", "b"}, -1, 4);
    for (int i = 0; i < 6; ++i) Frame();
    g_CoreState.runtime.choice.windowClose = 1;
    Frame();
    EXPECT_EQ(waiter.BranchSlot(0), 102) << "an abort request with option 4";
}

TEST_F(Windows, EmptyLinesAreSkippedAndTheInitialCursorIsBounded) {
    ShowChoice({"a", "", "c"});
    // The value is taken over when the choice opens and then set back to 0, so it does not move
    // the cursor of the next choice.
    g_InterpreterState.variables.SetSystemValue(7, 5);
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, 2) << "initial cursor 5 of 3 choices is the last";
    EXPECT_EQ(g_InterpreterState.variables.GetSystemValue(7), 0);
    g_CoreState.inputState.repeat4 = 8;
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, 0) << "the empty middle line is skipped";
    g_CoreState.inputState.repeat4 = 2;
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, 2);
    choice->Clear();
    Frame();

    // A choice count of 0 with text: keys move nothing and decide still answers.
    ShowChoice({"a", "b"});
    // Overwrites the 2 that ShowChoice stored, while the text keeps its two lines. The cursor
    // stays at 0, so decide gives 0 + 2.
    g_CoreState.runtime.choice.count = 0;
    for (int i = 0; i < 6; ++i) Frame();
    g_CoreState.inputState.repeat4 = 2;
    Frame();
    g_CoreState.inputState.decidePressed = 1;
    Frame();
    EXPECT_EQ(waiter.BranchSlot(0), 2);

    // Tokens only: no line, closed at once with the cancel value.
    g_CoreState.runtime.choice.text = ExpandTextCodes("\\c[1]", -1, -1, 0);
    // Filled by hand because ShowChoice would add a line break, and this text must hold tokens
    // alone. The cancel value 3 is stored as 3 + 2 = 5 in the very first frame.
    g_CoreState.runtime.choice.count = 1;
    g_CoreState.runtime.choice.cancelValue = 3;
    g_CoreState.runtime.choice.indent = 0;
    g_CoreState.runtime.choice.owner = &waiter;
    Frame();
    EXPECT_EQ(waiter.BranchSlot(0), 5);
    EXPECT_TRUE(g_CoreState.runtime.choice.text.empty());
}

TEST_F(Windows, CursorFramesStayWithinTheImageAfterAReload) {
    GiveChoiceImages();
    ShowChoice({"a", "b"});
    // The second cursor frame uses the later nine of the 18 pieces, which a one-frame image does
    // not have.
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_EQ(choice->cursorCounter, 9) << "the second of two frames";
    // A reload finds no cursor image (one frame): the counter starts again.
    choice->LoadImages();
    EXPECT_EQ(choice->cursorFrames, 1);
    EXPECT_EQ(choice->cursorCounter, 0) << "so its frame never lies past the pieces";
}

TEST_F(Windows, ChoiceAfterAMessageOpensOnceItIsRevealedAndClosesBoth) {
    GiveMessageCursor();
    ShowMessage("どちら？");
    // Must be set before the first Frame, or the choice would not be tied to this message.
    g_CoreState.runtime.message.choiceFollows = 1;
    g_CoreState.runtime.choice.handOver = 0;
    ShowChoice({"右", "左"});
    g_CoreState.systemState.messageValue = 0;
    Frame();
    EXPECT_EQ(g_CoreState.runtime.choice.result, -1);
    EXPECT_FALSE(choice->active) << "the choice waits for the message";
    // The message has 8 units and is whole in the second frame. The choice updates before the
    // message, so it can notice this in the third at the earliest.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(choice->active);
    EXPECT_FALSE(message->cursorShown) << "no key-wait cursor while a choice follows";
    EXPECT_FALSE(g_CoreState.runtime.message.text.empty());
    // The choice already takes keys in the fifth frame, so the four updates of delay seen for a
    // choice on its own do not apply here.
    g_CoreState.inputState.repeat4 = 2;
    Frame();
    g_CoreState.inputState.decidePressed = 1;
    Frame();
    EXPECT_EQ(waiter.BranchSlot(0), 3);
    // The message gets one more frame in which to close after the decision.
    Frame();
    EXPECT_TRUE(g_CoreState.runtime.message.text.empty()) << "the decided choice closes its message";
    EXPECT_EQ(waiter.messageWait, 0);
}

}  // namespace
