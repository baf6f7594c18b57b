// The band that reports a save the disk refused: a line too wide for the screen takes two rows,
// cut between words where it has blanks and at its middle character where it has none.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/path_utils.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "save/save_files.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

namespace {

class SaveErrorBand : public testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = g_ExeFolder;
        savedLanguage_ = g_UiLanguage;
        g_ExeFolder = folder_.path().string() + "/";
        SetGameCharset(0);
        ResetThroughCore();
        g_CoreState.runtime.request.scene = SceneState::Run;
        // The back screen without a game window: under a display (the GPU form's run, which shares
        // one display between programs, so a window may never have the keyboard) the report then
        // ends once it is drawn instead of waiting for an answer.
        ASSERT_EQ(StartGraphics(640, 480), 0);
    }
    void TearDown() override {
        ResetThroughCore();
        ShutdownGraphics();
        g_ExeFolder = savedFolder_;
        g_UiLanguage = savedLanguage_;
    }
    TempFolder folder_;
    std::string savedFolder_;
    int savedLanguage_ = 1;
};

// A file stands where the Save folder should be: the report's wide line breaks no word in English;
// in Japanese a long save name, written without blanks, is cut at its middle character.
TEST_F(SaveErrorBand, WideLinesAreCutBetweenWords) {
    std::string japaneseName;
    for (int i = 0; i < 14; ++i) japaneseName += "冒険の記録";
    // clang-format off
    const struct {
        int language;
        std::string saveName;
        const char* reference;
    } cases[] = {
        {1, "SaveData01.sav",            "save/reference/save_error_band_en.png"},
        {0, japaneseName + ".sav",       "save/reference/save_error_band_ja.png"},
    };
    // clang-format on
    for (const auto& c : cases) {
        g_UiLanguage = c.language;
        ClearDrawTarget(0x406080);
        ReportSaveWriteFailure(SaveWriteMode::SaveCommand, g_ExeFolder + "Save/" + c.saveName, RefusalOf(ENOTDIR));
        ASSERT_NO_FATAL_FAILURE(ExpectImageMatchesReference(GetBackScreen(), c.reference));
    }
}

}  // namespace
