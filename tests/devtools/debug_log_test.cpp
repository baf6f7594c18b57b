/*
 * Checks how debug text turns into log bytes and where the saved log lands. The conversion cases
 * call DebugLogBytes directly, while the save case works through the globals g_DebugText and
 * g_ExeFolder, which must be set before SaveDebugLog runs.
 */
#include "devtools/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/debug_text.h"
#include "core/process_settings.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(DebugLogBytesTest, EveryLineEndsInCrLf) {
    const struct {
        const char* what;
        std::string text, bytes;
    } cases[] = {
        {"mixed line ends", "a\r\nb\nc", "a\r\nb\r\nc"},
        {"lone CR stays", "a\rb\r", "a\rb\r"},
        {"CRs before LF are one line end", "a\r\r\r\nb", "a\r\nb"},
        {"CR run without LF stays", "a\r\r\rb", "a\r\r\rb"},
        {"empty lines", "\n\n\r\n", "\r\n\r\n\r\n"},
        {"backslash code",
         "C:\x01\x02\x01"
         "dir",
         "C:\\dir"},
        {"LF then CR", "a\n\rb", "a\r\n\rb"},
        {"empty", "", ""},
    };
    // A failure doesn't stop the loop, so c.what tells which row broke.
    for (const auto& c : cases) EXPECT_EQ(DebugLogBytes(c.text), c.bytes) << c.what;

    // Ten million CRs before one LF: one line end, in one pass.
    const std::string huge = "x" + std::string(10000000, '\r') + "\ny";
    // The 10,000,003 input bytes shrink to four.
    EXPECT_EQ(DebugLogBytes(huge), "x\r\ny");
}

// The log lands in the game folder, whatever folder the process stands in.
TEST(SaveDebugLogTest, WritesIntoTheGameFolderNotTheCurrentOne) {
    TempFolder game, elsewhere;
    const std::filesystem::path startFolder = std::filesystem::current_path();
    const std::string savedExeFolder = g_ExeFolder;
    g_ExeFolder = game.path().string() + "/";
    std::filesystem::current_path(elsewhere.path());
    g_DebugText = "first\nsecond";
    SaveDebugLog();
    // Shorter on purpose: 5 bytes over the 13 of "first\r\nsecond", so appended or leftover bytes
    // would show.
    g_DebugText = "again";
    SaveDebugLog();
    // Folder and globals are process-wide; later tests would inherit them.
    std::filesystem::current_path(startFolder);
    g_ExeFolder = savedExeFolder;
    g_DebugText.clear();
    EXPECT_EQ(ReadFileText(game.path() / kDebugLogFileName), "again") << "a second save replaces the first whole";
    // Catches a log written relative to the current folder.
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / kDebugLogFileName));
}

}  // namespace
