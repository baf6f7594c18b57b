// The synthetic-voice command, which the editor no longer supports: it reports that it is not run,
// where it stands, and the list goes on.
#include "i18n/message_dictionary.h"
#include "interpreter/command_codes.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

using SyntheticVoiceTest = InterpreterTest;

TEST_F(SyntheticVoiceTest, ReportsThatItIsNotRunAndTheListGoesOn) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeSyntheticVoice, {0}), Op(Var(1), 5, 0, 0, 0)});
    Frame(context);
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(
                  L"【合成音声】＜エラー＞ ZANT RPGエディターVer2.00より、合成音声機能は使用できなくなりました。")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(TranslateMessageUtf8(L"この処理は実行されません。")), std::string::npos) << log;
    EXPECT_EQ(Get(1), 5);
}

}  // namespace
