#include "tools/demo/demo_messages.h"

#include "tools/demo/demo_images.h"

namespace {

constexpr int32_t kMessage = 101, kChoices = 102, kSound = 140, kColorTone = 151, kCase = 401, kBranchEnd = 499;
constexpr int32_t kVariableOperation = 121;
constexpr uint8_t kAutorunWhenVariable0IsZero = 0x21;

EventCommand Say(const std::string& text, int indent = 0) {
    return MakeCommand({kMessage}, {text}, static_cast<int8_t>(indent));
}
EventCommand Case(int value) { return MakeCommand({kCase, value}); }

// A nine-piece frame of `side` pixels: border, inner border, body.
void NinePiece(Canvas& c, int x, int y, int side, uint32_t border, uint32_t body) {
    c.Rect(x, y, side, side, border);
    c.Rect(x + 2, y + 2, side - 4, side - 4, 0xFFFFFFFF);
    c.Rect(x + 3, y + 3, side - 6, side - 6, body);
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
    return box.Save(dataFolder + kDemoChoiceBox) && cursor.Save(dataFolder + kDemoChoiceCursor) &&
           keyWait.Save(dataFolder + kDemoKeyWaitCursor);
}
