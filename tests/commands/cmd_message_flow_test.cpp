/*
 * Runs the message and choice commands together with the two windows that finish them. A command
 * writes its text and owner into g_CoreState.runtime and makes its interpreter wait; the windows,
 * updated by WindowFrame, react to keys, clear the text and release the owner, and a choice also
 * leaves its result in the owner's branch slot. Frame and WindowFrame are separate calls, so each
 * test sets the order in which interpreter and windows advance. Waiting contexts are recorded by
 * address and must outlive the windows' use of them.
 */
#include "core/core_state.h"
#include "core/input_state.h"
#include "interpreter/interpreter_state.h"
#include "screen/message_windows.h"
#include "commands/command_handlers.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

class MessageCommandTest : public InterpreterTest {
protected:
    MessageWindow messageWindow;
    ChoiceWindow choiceWindow;

    // One frame of the windows with the given keys pressed.
    void WindowFrame(bool decide = false, bool cancel = false, bool down = false) {
        // Keys are set for this one frame and wiped at its end, so a press reaches neither the
        // next window frame nor the interpreter. The cursor needs the repeat pulse besides the
        // down key.
        g_CoreState.inputState = InputStateRecord();
        g_CoreState.inputState.decidePressed = decide;
        g_CoreState.inputState.cancelPressed = cancel;
        g_CoreState.inputState.downPressed = down;
        g_CoreState.inputState.repeat4 = down ? 2 : 0;
        choiceWindow.Update();
        messageWindow.Update();
        g_CoreState.inputState = InputStateRecord();
    }
    // Frames without keys until a shown message is revealed and a choice has opened.
    void SettleWindows() {
        for (int i = 0; i < 10; ++i) WindowFrame();
    }
};

// Choice command: count, cancel code and options packed into args[1].
EventCommand Choices(int count, int cancelCode, std::vector<std::string> texts, int options = 0, int indent = 0) {
    // Count and cancel code have four bits each and must stay below 16. Two choices with cancel
    // code 5 give 2 | 80 = 82.
    return Cmd(kCodeChoices, {count | (cancelCode << 4) | (options << 8)}, indent, std::move(texts));
}

EventCommand Say(const std::string& text) { return Cmd(kCodeMessage, {}, 0, {text}); }

TEST_F(MessageCommandTest, MessageHoldsTheListUntilTheWindowCloses) {
    EventInterpreter context;
    Start(context, {Say("hello \\v[1]"), Op(Var(1), 7, 0, 0, 0)});
    // The variable is set after the list was started but before it runs, so the 3 in the text
    // shows that codes are expanded when the command executes.
    Set(1, 3);
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.message.text, "hello 3");
    EXPECT_EQ(g_CoreState.runtime.message.lastText, "hello 3");
    EXPECT_EQ(g_CoreState.runtime.message.owner, &context);
    EXPECT_EQ(context.messageWait, 1);
    // The wait keeps the assignment from running, so variable 1 still has its 3 and not 7.
    Frame(context);
    EXPECT_EQ(Get(1), 3);

    WindowFrame(true);  // the opening key press closes nothing
    WindowFrame(true);  // nor does a key during the reveal
    EXPECT_EQ(g_CoreState.runtime.message.text, "hello 3");
    SettleWindows();
    EXPECT_EQ(g_CoreState.runtime.message.text, "hello 3");
    WindowFrame(true);
    EXPECT_EQ(g_CoreState.runtime.message.text, "");
    EXPECT_EQ(g_CoreState.runtime.message.ownerState, -1);
    Frame(context);
    EXPECT_EQ(Get(1), 7);
}

TEST_F(MessageCommandTest, SecondMessageWaitsForTheFirst) {
    EventInterpreter first;
    EventInterpreter second;
    Start(first, {Say("one")});
    Start(second, {Say("two"), Op(Var(1), 1, 0, 0, 0)});
    Frame(first);
    Frame(second);
    EXPECT_EQ(g_CoreState.runtime.message.text, "one");
    // The second context has not begun to wait for a window of its own. It stays on its command
    // and tries again in the next frame, which works once the first message is gone.
    EXPECT_EQ(second.messageWait, 0);
    messageWindow.Clear();
    Frame(second);
    EXPECT_EQ(g_CoreState.runtime.message.text, "two");
    EXPECT_EQ(g_CoreState.runtime.message.owner, &second);
}

TEST_F(MessageCommandTest, EmptyMessageShowsASpaceAndWrapsWithSystemStrings) {
    EventInterpreter context;
    Start(context, {Say("")});
    Frame(context);
    // An empty text is how a closed message looks, so a space is shown in its place, while
    // lastText keeps the text as it was given.
    EXPECT_EQ(g_CoreState.runtime.message.text, " ");
    EXPECT_EQ(g_CoreState.runtime.message.lastText, "");
    messageWindow.Clear();

    // System strings 26 and 27 go before and after the text and have their codes expanded too, so
    // the suffix becomes >4. The leading @9 line is taken out of the text and its number is stored
    // in variable 9000000.
    g_InterpreterState.variables.SetString(9900000 + 26, nullptr, "<");
    g_InterpreterState.variables.SetString(9900000 + 27, nullptr, ">\\v[1]");
    Set(1, 4);
    EventInterpreter wrapped;
    Start(wrapped, {Say("@9\nmid")});
    Frame(wrapped);
    EXPECT_EQ(g_CoreState.runtime.message.text, "<mid>4");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000000), 9);
}

TEST_F(MessageCommandTest, ChainedChoiceOpensWithTheMessageAndSelectsItsCase) {
    EventInterpreter context;
    // message; choice a/b/c with case blocks; after the branch v2 = 1
    Start(context, {Say("which?"), Choices(3, 0, {"a", "b\\v[1]", "c"}), Cmd(kCodeCase, {2}),
                    Op(Var(1), 10, 0, 0, 0, 0, 1), Cmd(kCodeCase, {3}), Op(Var(1), 20, 0, 0, 0, 0, 1),
                    Cmd(kCodeCase, {4}), Op(Var(1), 30, 0, 0, 0, 0, 1), Cmd(kCodeBranchEnd), Op(Var(2), 1, 0, 0, 0)});
    Set(1, 5);
    // One frame runs both commands: the message looks ahead, finds the choice behind it and
    // prepares it as well.
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.message.text, "which?");
    EXPECT_EQ(g_CoreState.runtime.choice.text, "a\nb5\nc\n");
    EXPECT_EQ(g_CoreState.runtime.choice.texts[1], "b5");
    EXPECT_EQ(g_CoreState.runtime.choice.count, 3);
    EXPECT_EQ(g_CoreState.runtime.message.choiceFollows, 1);
    EXPECT_EQ(g_CoreState.runtime.choice.owner, &context);

    SettleWindows();
    // The cursor has to wait for the settled windows, since a choice takes keys only after it has
    // opened.
    WindowFrame(false, false, true);  // cursor to the second line
    WindowFrame(true);                // the message stays while the choice is open, then both close
    EXPECT_EQ(g_CoreState.runtime.choice.text, "");
    EXPECT_EQ(g_CoreState.runtime.message.text, "");
    // The slot holds the chosen line plus 2, so the second line, index 1, selects the case with 3
    // and stores 20.
    EXPECT_EQ(context.BranchSlot(0), 3);
    Frame(context);
    EXPECT_EQ(Get(1), 20);
    EXPECT_EQ(Get(2), 1);
}

TEST_F(MessageCommandTest, CancelCodes) {
    struct Case {
        int cancelCode;
        int expectedCancelValue;
    };
    // The cancel value is the cancel code minus 2. Code 1 gives -1 and disables cancelling, 3
    // gives 1 and acts as the second line, and 0 gives -2 and selects the separate case 0.
    for (Case c : {Case{1, -1}, Case{0, -2}, Case{3, 1}}) {
        g_CoreState.runtime = Game_Runtime();
        // A new runtime record replaces the old request too, so the running scene is set again for
        // the interpreter to work.
        g_CoreState.runtime.request.scene = SceneState::Run;
        EventInterpreter context;
        Start(context, {Choices(2, c.cancelCode, {"x", "y"})});
        Frame(context);
        EXPECT_EQ(g_CoreState.runtime.choice.cancelValue, c.expectedCancelValue) << c.cancelCode;
        SettleWindows();
        WindowFrame(false, true);
        if (c.expectedCancelValue == -1) {
            EXPECT_EQ(g_CoreState.runtime.choice.text, "x\ny\n") << "cancel is disabled";
        } else {
            EXPECT_EQ(g_CoreState.runtime.choice.text, "");
            EXPECT_EQ(context.BranchSlot(0), c.cancelCode) << c.cancelCode;
        }
    }
}

TEST_F(MessageCommandTest, ChoiceWithOnlyEmptyTextsGoesOnAtOnce) {
    EventInterpreter context;
    Set(1, 0);
    // Both texts come out empty, so there is nothing to choose and the cancel code 5 becomes the
    // branch result without any window frame. The message before it is no longer marked as having
    // a choice.
    Start(context, {Say("m"), Choices(2, 5, {"", "\\s[9]"}), Op(Var(1), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.choice.text, "");
    EXPECT_EQ(g_CoreState.runtime.choice.windowClose, 1);
    EXPECT_EQ(g_CoreState.runtime.message.choiceFollows, 0);
    EXPECT_EQ(context.BranchSlot(0), 5);
    EXPECT_EQ(context.messageWait, 0);

    EventInterpreter lone;
    // Here the count promises one choice but no text is given at all; the missing text is handled
    // like an empty one and the result is again the cancel code.
    Start(lone, {Choices(1, 4, {}), Op(Var(3), 1, 0, 0, 0)});
    messageWindow.Clear();
    Frame(lone);
    EXPECT_EQ(lone.BranchSlot(0), 4);
    EXPECT_EQ(lone.messageWait, 0);
    Frame(lone);
    EXPECT_EQ(Get(3), 1);
}

TEST_F(MessageCommandTest, ForcedCloseDecidesTheCursorOrOneHundred) {
    for (int options : {0, 4}) {
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.runtime.request.scene = SceneState::Run;
        EventInterpreter context;
        Start(context, {Choices(2, 0, {"x", "y"}, options)});
        Frame(context);
        // Closing from outside replaces the key press. The cursor is still on the first line,
        // giving 0 + 2 = 2, and option bit 4 adds 100 so that the list can tell a forced close
        // apart: 102.
        g_CoreState.runtime.choice.windowClose = 1;
        SettleWindows();
        EXPECT_EQ(context.BranchSlot(0), options ? 102 : 2) << options;
        EXPECT_EQ(g_CoreState.runtime.choice.indent, -1);
    }
}

TEST_F(MessageCommandTest, MessageAsLastCommandDoesNotReadPastTheList) {
    EventInterpreter context;
    // The list is assigned without an end command behind the message, so looking ahead for a
    // choice meets the end of the vector itself.
    context.ownList = {Say("end")};
    context.StartList(&context.ownList);
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.message.text, "end");
    EXPECT_EQ(g_CoreState.runtime.choice.text, "");
}

}  // namespace
