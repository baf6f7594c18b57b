#include "tools/demo/demo_messages.h"

#include "tools/demo/demo_images.h"
#include "tools/demo/demo_pictures.h"

namespace {

constexpr int32_t kMessage = 101, kChoices = 102, kSound = 140, kColorTone = 151, kCase = 401, kBranchEnd = 499;
constexpr int32_t kVariableOperation = 121;
constexpr uint8_t kAutorunWhenVariable0IsZero = 0x21;
constexpr uint8_t kParallelAlways = 0x03;
constexpr int32_t kCondition = 111, kPicture = 150;
constexpr int32_t kMessageShown = 9000012;  // system value 12: a message is on the screen
constexpr int32_t kWindowUp = 1600000;      // the window event's own variables: the window is up,
constexpr int32_t kWindowChange = 1600001;  // how that differs from the message,
constexpr int32_t kQuietFrames = 1600002;   // and the frames since a message last showed
// Between two messages the window stays: it goes when no message has shown for this many frames.
constexpr int kQuietBeforeHiding = 3;
constexpr int32_t kEqual = 2;
// The message window's picture: under the message text (drawn after pictures 0-99999), over
// every other picture of the demo.
constexpr int32_t kWindowPicture = 99000;
constexpr int kWindowFadeFrames = 6;

EventCommand Say(const std::string& text, int indent = 0) {
    return MakeCommand({kMessage}, {text}, static_cast<int8_t>(indent));
}
EventCommand Case(int value) { return MakeCommand({kCase, value}); }

// if variable comparison value { body }
void If(std::vector<EventCommand>& c, int32_t variable, int32_t value, int32_t comparison,
        std::vector<EventCommand> body) {
    c.push_back(MakeCommand({kCondition, 1, variable, value, comparison}));
    c.push_back(MakeCommand({kCase, 1}));
    for (EventCommand& command : body) {
        command.indent = 1;
        c.push_back(std::move(command));
    }
    c.push_back(MakeCommand({kBranchEnd}));
}

// A nine-piece frame of `side` pixels: border, inner border, body.
void NinePiece(Canvas& c, int x, int y, int side, uint32_t border, uint32_t body) {
    c.Rect(x, y, side, side, border);
    c.Rect(x + 2, y + 2, side - 4, side - 4, 0xFFFFFFFF);
    c.Rect(x + 3, y + 3, side - 6, side - 6, body);
}

EventCommand SetOwn(int32_t variable, int32_t left, int32_t right = 0, int calculation = 0) {
    return MakeCommand({kVariableOperation, variable, left, right, calculation << 12});
}

// The player draws a message's text alone; this event puts a framed window behind it while a
// message shows, across the bottom of the 640 x 480 screen where the text stands.
CommonEvent MessageWindowEvent(int32_t index) {
    constexpr int32_t kSized = 3 << 4, kErase = 2, kSubtract = 1;
    enum Arg { kTime = 3, kWidth = 4, kHeight = 5, kOpacity = 7, kX = 8, kY = 9 };
    CommonEvent window;
    window.index = index;
    window.name = "メッセージウィンドウ";
    window.trigger = kParallelAlways;
    std::vector<EventCommand>& c = window.commands;
    // 1 when a message came and the window is not up.
    c.push_back(SetOwn(kWindowChange, kMessageShown, kWindowUp, kSubtract));
    If(c, kWindowChange, 1, kEqual,
       {DemoPicture(kSized, kWindowPicture,
                    {{kX, 6}, {kY, 292}, {kWidth, 628}, {kHeight, 182}, {kTime, kWindowFadeFrames}, {kOpacity, 245}},
                    kDemoMessageWindow),
        SetOwn(kWindowUp, 1)});
    c.push_back(SetOwn(kQuietFrames, kQuietFrames, 1));
    If(c, kMessageShown, 1, kEqual, {SetOwn(kQuietFrames, 0)});
    If(c, kQuietFrames, kQuietBeforeHiding, kEqual,
       {MakeCommand({kPicture, kErase, kWindowPicture, kWindowFadeFrames, 0, 0, kWindowPicture}),
        SetOwn(kWindowUp, 0)});
    return window;
}

}  // namespace

void AddDemoMessages(GameDescription& game, int chimeSound) {
    CommonEvent opening;
    opening.index = static_cast<int32_t>(game.commonEvents.size());
    opening.name = "はじめのあいさつ";
    opening.trigger = kAutorunWhenVariable0IsZero;
    opening.commands = {
        Say("\\c[2]はじまりの村\\c[0]へようこそ！\nWelcome to the \\c[2]Village of Beginnings\\c[0]!"),
        Say("文字は一文字ずつ\\.あらわれます。\nText appears \\sp[60]one letter at a time."),
        Say("<C>\\f[28]\\E\\cE[1]大きな縁取り文字\\N\n<C>\\f[18]\\sh+and shadowed small text."),
        Say("どうしますか？\nWhat will you do?"),
        MakeCommand({kChoices, 2 | (3 << 4)}, {"鐘を鳴らす / Ring the bell", "静かに歩く / Walk quietly"}),
        Case(2),
        MakeCommand({kSound, (2 << 4) | (chimeSound << 8), 0}, {}, 1),
        MakeCommand({kColorTone, (1 << 24) | (100 << 16) | (100 << 8) | 100, 20}, {}, 1),
        Say("ゴーン……　村じゅうに鐘の音がひびいた。\nDong... the bell rings across the village.", 1),
        Case(3),
        Say("静かな朝だ。鳥の声だけが聞こえる。\nA quiet morning; only the birds are singing.", 1),
        MakeCommand({kBranchEnd}),
        // Variable 0 = 1: the greeting does not start again.
        MakeCommand({kVariableOperation, 2000000, 1, 0, 0}),
    };
    game.commonEvents.push_back(opening);
    game.commonEvents.push_back(MessageWindowEvent(static_cast<int32_t>(game.commonEvents.size())));
}

bool WriteDemoWindowImages(const std::string& dataFolder) {
    Canvas box(24, 24);
    NinePiece(box, 0, 0, 24, 0xFF304878, 0xE0183058);
    Canvas cursor(12, 12 * kDemoChoiceCursorFrames);
    for (int f = 0; f < kDemoChoiceCursorFrames; ++f)
        NinePiece(cursor, 0, f * 12, 12, f ? 0xFFE0C040 : 0xFFC0A030, f ? 0x80F0D060 : 0x60E0C050);
    Canvas keyWait(16, 16 * kDemoKeyWaitFrames);
    for (int f = 0; f < kDemoKeyWaitFrames; ++f) {
        // A small triangle that bobs down and up.
        const int dy = f < 2 ? f : 4 - f;
        for (int row = 0; row < 6; ++row) keyWait.Rect(4 + row, f * 16 + 5 + dy + row, 8 - 2 * row, 1, 0xFFFFFFFF);
    }
    // The message window: a deep blue body inside a light double border.
    Canvas message(24, 24);
    message.Rect(0, 0, 24, 24, 0xFF9CB4E0);
    message.Rect(1, 1, 22, 22, 0xFF203458);
    message.Rect(3, 3, 18, 18, 0xFFE8F0FF);
    message.Rect(4, 4, 16, 16, 0xF0142848);
    return message.Save(dataFolder + kDemoMessageWindow) && box.Save(dataFolder + kDemoChoiceBox) &&
           cursor.Save(dataFolder + kDemoChoiceCursor) && keyWait.Save(dataFolder + kDemoKeyWaitCursor);
}
