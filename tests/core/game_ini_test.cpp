/*
 * Checks how Game.ini is turned into the settings globals and written back from them. The fixture
 * points g_ExeFolder at a temporary folder; a reader test puts a file there and calls Read, which
 * spoils the settings, runs ReadGameIni and gathers the results into an IniValues for comparison
 * with an expected row. The writer's tests go the other way, from the globals through WriteGameIni
 * to the text of the file. The settings belong to the whole process, so the fixture copies them
 * when it is built and puts them back in TearDown.
 */
#include "core/game_ini.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/game_ini_keys.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "tests/support/temp_folder.h"

namespace {

// The field order is part of the tests: expected rows are positional lists, so {0, 1, 1, 3, ...}
// means start 0, soft 1, window 1, sound 3. Swapping two ints here would change the meaning of the
// rows and still compile.
struct IniValues {
    int start, soft, window, sound, frameSkip;
    std::string proxy, proxyPort;
    int screenShot, f12, display, oldDirectX, clipboard, mainText, selectedText;
};

// Window, sound, screenshot, F12 and clipboard have defaults other than 0. An expected row repeats
// these values except in the fields its own text changes.
const IniValues kDefaults{0, 0, 1, 3, 0, "", "", 1, 1, 0, 0, 1, 0, 0};

// Each row's setting as the process started, before any test or read changed it.
struct RowValue {
    int number = 0;
    std::string text;
};
const std::vector<RowValue> kValuesAtStart = [] {
    std::vector<RowValue> values;
    for (const GameIniKey& key : kGameIniKeys) {
        // A row without a number or text pointer still gets an entry, holding 0 or "", so that
        // index i here stays the index of the same row in kGameIniKeys.
        values.push_back({key.number != nullptr ? *key.number : 0, key.text != nullptr ? *key.text : ""});
    }
    return values;
}();

class GameIniTest : public ::testing::Test {
protected:
    // The folder needs its closing slash because file names are appended to it directly. Language
    // 0 is the one whose Japanese sound comment the round-trip test expects.
    void SetUp() override {
        savedFolder_ = g_ExeFolder;
        savedLanguage_ = g_UiLanguage;
        g_ExeFolder = temp_.path().string() + "/";
        g_UiLanguage = 0;
    }
    void TearDown() override {
        g_ExeFolder = savedFolder_;
        g_UiLanguage = savedLanguage_;
        savedSettings_.Restore();
    }

    // The settings the reader overwrites, put back for the tests that follow in the process.
    struct SavedSettings {
        // These initialisers run when the fixture object is built, before SetUp and the test body,
        // and gtest builds a new fixture for each test. The copies therefore hold what was set
        // before this test touched anything.
        int soft = g_SoftMode, window = g_WindowMode, sound = g_SoundMode, frameSkip = g_FrameSkip;
        std::string proxy = g_ProxyHost, proxyPort = g_ProxyPort;
        int screenShot = g_ScreenShotEnabled, f12 = g_F12ResetEnabled, display = g_DisplayNumber;
        int oldDirectX = g_OldDirectXUse, clipboard = g_ClipboardEnabled, mainText = g_MainTextToClipboard;
        int selectedText = g_SelectedTextToClipboardF2;
        void Restore() const {
            g_SoftMode = soft, g_WindowMode = window, g_SoundMode = sound, g_FrameSkip = frameSkip;
            g_ProxyHost = proxy, g_ProxyPort = proxyPort;
            g_ScreenShotEnabled = screenShot, g_F12ResetEnabled = f12, g_DisplayNumber = display;
            g_OldDirectXUse = oldDirectX, g_ClipboardEnabled = clipboard, g_MainTextToClipboard = mainText;
            g_SelectedTextToClipboardF2 = selectedText;
        }
    } savedSettings_;

    // Reads the file after scribbling over every value, so that a value the reader does not
    // set shows.
    IniValues Read() {
        IniValues v{};
        g_SoftMode = g_WindowMode = g_SoundMode = g_FrameSkip = -9;
        g_ProxyHost = g_ProxyPort = "junk";
        g_ScreenShotEnabled = g_F12ResetEnabled = g_DisplayNumber = g_OldDirectXUse = -9;
        g_ClipboardEnabled = g_MainTextToClipboard = g_SelectedTextToClipboardF2 = -9;
        // The start marker comes back as the return value, while the other thirteen values are
        // picked up from the globals that the call has filled.
        v.start = ReadGameIni();
        v.soft = g_SoftMode;
        v.window = g_WindowMode;
        v.sound = g_SoundMode;
        v.frameSkip = g_FrameSkip;
        v.proxy = g_ProxyHost;
        v.proxyPort = g_ProxyPort;
        v.screenShot = g_ScreenShotEnabled;
        v.f12 = g_F12ResetEnabled;
        v.display = g_DisplayNumber;
        v.oldDirectX = g_OldDirectXUse;
        v.clipboard = g_ClipboardEnabled;
        v.mainText = g_MainTextToClipboard;
        v.selectedText = g_SelectedTextToClipboardF2;
        return v;
    }

    // Uses EXPECT rather than ASSERT, so one run shows each field that differs, labelled with the
    // name of the case.
    void ExpectValues(const IniValues& got, const IniValues& want, const std::string& what) {
        EXPECT_EQ(got.start, want.start) << what;
        EXPECT_EQ(got.soft, want.soft) << what;
        EXPECT_EQ(got.window, want.window) << what;
        EXPECT_EQ(got.sound, want.sound) << what;
        EXPECT_EQ(got.frameSkip, want.frameSkip) << what;
        EXPECT_EQ(got.proxy, want.proxy) << what;
        EXPECT_EQ(got.proxyPort, want.proxyPort) << what;
        EXPECT_EQ(got.screenShot, want.screenShot) << what;
        EXPECT_EQ(got.f12, want.f12) << what;
        EXPECT_EQ(got.display, want.display) << what;
        EXPECT_EQ(got.oldDirectX, want.oldDirectX) << what;
        EXPECT_EQ(got.clipboard, want.clipboard) << what;
        EXPECT_EQ(got.mainText, want.mainText) << what;
        EXPECT_EQ(got.selectedText, want.selectedText) << what;
    }

    std::string IniPath() const { return temp_.file("Game.ini"); }

    TempFolder temp_;
    std::string savedFolder_;
    int savedLanguage_ = 1;
};

TEST_F(GameIniTest, MissingFileGivesDefaults) { ExpectValues(Read(), kDefaults, "missing"); }

// A key has one default, its row's: its setting holds it from the process's start, and a file
// without the key gives it.
TEST_F(GameIniTest, EveryKeyHasItsRowsDefaultAndNoOther) {
    WriteFileText(IniPath(), "[DEFAULT]\r\n");
    // Start is returned by the reader, so row 0's default is checked through that value. The loop
    // below checks the rows that point at a setting.
    EXPECT_EQ(Read().start, kGameIniKeys[0].missing);
    for (size_t i = 0; i < std::size(kGameIniKeys); ++i) {
        const GameIniKey& key = kGameIniKeys[i];
        SCOPED_TRACE(key.name);
        if (key.number != nullptr) {
            // Read has just put -9 in the number settings, so a match here means the reader stored
            // the default itself and did not merely leave the old value alone.
            EXPECT_EQ(*key.number, key.missing);
            EXPECT_EQ(kValuesAtStart[i].number, key.missing) << "at the process's start";
        }
        if (key.text != nullptr) {
            EXPECT_EQ(*key.text, "");
            EXPECT_EQ(kValuesAtStart[i].text, "") << "at the process's start";
        }
    }
}

TEST_F(GameIniTest, ReadsEachLineAsTheReaderFindsIt) {
    // The rows fix the reader's rules. A key is found anywhere in the text, even inside
    // "xxF12_Reset=0", but only in its exact case, and its first occurrence counts.
    // Display_Number=12 gives 1, as one character is taken, while WindowModeFlag=-1 gives -1 and
    // Start=12 gives 12. A character that is no digit gives 0, not the default: SEandBGM=x is 0
    // although its default is 3. FrameSkip=7 stays 7, since the range is applied by ApplyFrameSkip
    // and not by the reader.
    struct Case {
        const char* what;
        std::string text;
        IniValues want;
    } cases[] = {
        {"empty", "", kDefaults},
        {"spaces around =", "SoftModeFlag = 1\r\n", {0, 1, 1, 3, 0, "", "", 1, 1, 0, 0, 1, 0, 0}},
        {"first occurrence wins",
         "WindowModeFlag=0\r\nWindowModeFlag=1\r\n",
         {0, 0, 0, 3, 0, "", "", 1, 1, 0, 0, 1, 0, 0}},
        {"two characters", "WindowModeFlag=-1\r\nDisplay_Number=12\r\n", {0, 0, -1, 3, 0, "", "", 1, 1, 1, 0, 1, 0, 0}},
        {"not a number", "SEandBGM=x\r\n", {0, 0, 1, 0, 0, "", "", 1, 1, 0, 0, 1, 0, 0}},
        {"frame skip out of range", "FrameSkip=7\r\n", {0, 0, 1, 3, 7, "", "", 1, 1, 0, 0, 1, 0, 0}},
        {"start reads the whole number", "Start=12\r\nx", {12, 0, 1, 3, 0, "", "", 1, 1, 0, 0, 1, 0, 0}},
        {"proxy CR LF",
         "Proxy=host.example\r\nProxyPort=8080\r\n",
         {0, 0, 1, 3, 0, "host.example", "8080", 1, 1, 0, 0, 1, 0, 0}},
        // A line ended by LF alone, as Linux editors save it, loses no character of its value.
        {"proxy LF only", "Proxy=host\nProxyPort=81\n", {0, 0, 1, 3, 0, "host", "81", 1, 1, 0, 0, 1, 0, 0}},
        {"proxy at the end", "ProxyPort=81", {0, 0, 1, 3, 0, "", "81", 1, 1, 0, 0, 1, 0, 0}},
        {"unknown lines and keys anywhere",
         "[X]\r\nFoo=3\r\nxxF12_Reset=0 ;ClipBoard_Use=0\r\n",
         {0, 0, 1, 3, 0, "", "", 1, 0, 0, 0, 0, 0, 0}},
        {"key at the very end", "SoftModeFlag=", kDefaults},
        {"lower-case key", "softmodeflag=1\r\n", kDefaults},
        {"damaged bytes",
         "\xFF\xFE\x01\x02SEandBGM=\x80\r\nFrameSkip=2\xFF",
         {0, 0, 1, 0, 2, "", "", 1, 1, 0, 0, 1, 0, 0}},
        {"NUL ends the text",
         std::string("FrameSkip=1\0SoftModeFlag=1", 26),
         {0, 0, 1, 3, 1, "", "", 1, 1, 0, 0, 1, 0, 0}},
    };
    // The same file is overwritten for each case and Read spoils the settings again, so no case
    // can pass on values left by the one before.
    for (const Case& c : cases) {
        WriteFileText(IniPath(), c.text);
        ExpectValues(Read(), c.want, c.what);
    }
}

TEST_F(GameIniTest, OnlyTheFirst5000BytesAreRead) {
    // The first line takes 16 bytes and the filler 4980, so FrameSkip starts at offset 4996 and
    // only "Fram" lies within the first 5000 bytes. The key is not recognised and the default 0
    // results.
    std::string text = "SoftModeFlag=1\r\n" + std::string(4980, ';') + "FrameSkip=2\r\n";
    ASSERT_GT(text.size(), 5000u);
    WriteFileText(IniPath(), text);
    IniValues v = Read();
    EXPECT_EQ(v.soft, 1);
    EXPECT_EQ(v.frameSkip, 0);
    // A key that straddles the limit keeps only the characters inside it.
    WriteFileText(IniPath(), std::string(4984, ';') + "WindowModeFlag=-1\r\n");
    // "WindowModeFlag=" fills offsets 4984 to 4998, which leaves only the minus sign at 4999. A
    // sign without a digit reads as 0, which differs from both the default 1 and the full value
    // -1.
    EXPECT_EQ(Read().window, 0);
    WriteFileText(IniPath(), std::string(4999, ';') + "WindowModeFlag=0\r\n");
    // Here just the "W" is inside the limit, so the key is absent and the default 1 returns.
    EXPECT_EQ(Read().window, 1);
}

TEST_F(GameIniTest, WritesEveryLineWithCrLfAndReadsItBack) {
    g_SoftMode = 1;
    g_WindowMode = -1;
    g_SoundMode = 2;
    g_ProxyHost = "proxy.example";
    g_ProxyPort = "3128";
    g_ScreenShotEnabled = 0;
    g_F12ResetEnabled = 0;
    g_DisplayNumber = 2;
    g_OldDirectXUse = 1;
    g_ClipboardEnabled = 0;
    g_MainTextToClipboard = 1;
    g_SelectedTextToClipboardF2 = 1;
    // Start and the frame skip are passed as arguments, 0 and 1; the other lines come from the
    // globals set above. That is why g_FrameSkip is not set here and the file still says
    // FrameSkip=1.
    ASSERT_TRUE(WriteGameIni(0, 1));
    EXPECT_EQ(ReadFileText(IniPath()),
              "[DEFAULT]\r\nStart=0\r\nSoftModeFlag=1\r\nWindowModeFlag=-1\r\n"
              "SEandBGM=2  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ 3:SE+BGMあり\r\nFrameSkip=1\r\n"
              "Proxy=proxy.example\r\nProxyPort=3128\r\nScreenShotFlag=0\r\nF12_Reset=0\r\nDisplay_Number=2\r\n"
              "Old_DirectX_Use=1\r\nClipBoard_Use=0\r\nMainText_to_ClipBoard=1\r\nSelectedText_to_ClipBoard_F2=1\r\n");
    // The sound line carries a comment after its value, so this also shows that the trailing text
    // does not disturb the number.
    ExpectValues(Read(), {0, 1, -1, 2, 1, "proxy.example", "3128", 0, 0, 2, 1, 0, 1, 1}, "round trip");

    // The second round writes empty proxy values and a start of 1, and shows that nothing of the
    // longer first file survives.
    g_SoftMode = 0;
    g_WindowMode = 1;
    g_SoundMode = 3;
    g_ProxyHost.clear();
    g_ProxyPort.clear();
    g_ScreenShotEnabled = g_F12ResetEnabled = g_ClipboardEnabled = 1;
    g_DisplayNumber = g_OldDirectXUse = g_MainTextToClipboard = g_SelectedTextToClipboardF2 = 0;
    ASSERT_TRUE(WriteGameIni(1, 0));
    ExpectValues(Read(), {1, 0, 1, 3, 0, "", "", 1, 1, 0, 0, 1, 0, 0}, "defaults with start marker");
}

// Only the sound mode's comment is in the interface language; a language the dictionary does not
// hold loses the comment, never the settings.
TEST_F(GameIniTest, TheCommentFollowsTheLanguageAndTheSettingsStay) {
    struct Case {
        int language;
        const char* soundLine;
    } cases[] = {
        {0, "SEandBGM=3  # 0:SE･BGMなし 1:SEのみ 2:BGMのみ 3:SE+BGMあり\r\n"},
        {1, "SEandBGM=3  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON\r\n"},
        {7, "SEandBGM=3\r\n"},
    };
    g_SoftMode = 1;
    g_SoundMode = 3;
    g_ProxyHost = "proxy.example";
    for (const Case& c : cases) {
        g_UiLanguage = c.language;
        ASSERT_TRUE(WriteGameIni(0, 2));
        const std::string text = ReadFileText(IniPath());
        // The search runs from the line end before SEandBGM to the end of the FrameSkip line, so
        // language 7 passes only if its sound line has no comment at all.
        EXPECT_NE(text.find(std::string("\r\n") + c.soundLine + "FrameSkip=2\r\n"), std::string::npos) << text;
        g_UiLanguage = 0;
        IniValues v = Read();
        EXPECT_EQ(v.soft, 1) << c.language;
        EXPECT_EQ(v.frameSkip, 2) << c.language;
        EXPECT_EQ(v.proxy, "proxy.example") << c.language;
    }
}

TEST_F(GameIniTest, UnwritableFolderFailsCleanly) {
    // A plain file stands where the folder should be, so a path below it can be neither created
    // nor opened. The write returns false and the read falls back to the defaults.
    WriteFileText(temp_.file("NotAFolder"), "x");
    g_ExeFolder = temp_.file("NotAFolder") + "/";
    EXPECT_FALSE(WriteGameIni(0, 0));
    ExpectValues(Read(), kDefaults, "unwritable");
    // A folder that does not exist makes the write fail too; the writer is not expected to create
    // it.
    g_ExeFolder = temp_.file("Missing") + "/";
    EXPECT_FALSE(WriteGameIni(0, 0));
}

TEST_F(GameIniTest, ApplyFrameSkipClampsAndSetsTheSpeed) {
    // Input is limited to 0 to 2, so 7 becomes 2 and -3 becomes 0. The speed halves with each
    // step: 1, 0.5, 0.25. These are exact in binary, which lets the test compare floats for
    // equality.
    struct Case {
        int in, out;
        float factor;
    } cases[] = {{7, 2, 0.25f}, {1, 1, 0.5f}, {0, 0, 1.0f}, {-3, 0, 1.0f}, {2, 2, 0.25f}};
    for (const Case& c : cases) {
        ApplyFrameSkip(c.in);
        EXPECT_EQ(g_FrameSkip, c.out);
        EXPECT_EQ(g_CoreState.systemState.frameSkipSetting, c.out);
        EXPECT_EQ(g_CoreState.systemState.gameSpeedFactor, c.factor);
    }
}

}  // namespace
