// Icons, an inline image and ruby in the message and choice windows, compared with stored frames.
#include "core/core_state.h"
#include "tests/screen/inline_fixture.h"
#include "tests/screen/windows_fixture.h"
#include "tests/support/reference_image.h"

namespace {

// Writes two icons and a two-coloured image to disk, loads the icon list from them, then shows a
// message and a choice that use them along with ruby. Frames run until the choice is opaque, and
// the back screen is then compared with a stored picture.
class InlineWindows : public Windows {
protected:
    void SetUp() override {
        Windows::SetUp();
        folder_ = std::make_unique<InlineImageFolder>();
        InlineImageFolder::WriteIcon("BasicData/icon001.png", 24);
        InlineImageFolder::WriteIcon("BasicData/icon002.png", 16);
        InlineImageFolder::WritePng("mark.png", 12, 30,
                                    [](int x, int) -> uint32_t { return x < 6 ? 0xFFE08020 : 0xFF20A0E0; });
        LoadIconList();
        for (TextObject* t : {&message->textObject, &choice->textObject}) {
            // Index 13 needs 14 entries; only entries added here become white, those already
            // present keep their colour.
            t->colorTable.resize(14, 0xFFFFFF);
            t->colorTable[13] = 0xF0E080;
        }
    }
    void TearDown() override {
        folder_.reset();
        Windows::TearDown();
    }
    std::unique_ptr<InlineImageFolder> folder_;
};

TEST_F(InlineWindows, MessageAndChoiceShowIconsImagesAndRuby) {
    GiveChoiceImages();
    ShowMessage("\\i[1]\\r[宝箱,たからばこ]を開けますか？\\img[mark.png]");
    g_CoreState.runtime.message.choiceFollows = 1;
    g_CoreState.runtime.choice.handOver = 0;
    ShowChoice({"\\i[1]開ける", "\\iS[2]やめる", "\\isize[50]\\i[1]\\r[後,あと]で"});
    // The choice opens once the message is revealed, then fades in.
    for (int i = 0; i < 100 && choice->boxAlpha < 255; ++i) Frame();
    // The loop also gives up after 100 frames, so this stops the test before a half-faded choice
    // is compared.
    ASSERT_EQ(choice->boxAlpha, 255);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/inline_windows.png");
    EXPECT_TRUE(folder_->ErrorLog().empty()) << folder_->ErrorLog();
}

}  // namespace
