// A game sets its panorama and fog by setting texts: the real player runs it headless, the
// draw applies the texts, and the game writes what the system values then say.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image_files.h"
#include "interpreter/command_codes.h"
#include "interpreter/variable_id.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

EventCommand SetSystemString(int n, const std::string& text) {
    return Code(kCodeStringOperation, {kSystemStringBase + n, 0, 0}, 0, {text});
}

TEST(ScrollingLayerGame, SettingTextsAreAppliedAtTheNextDraw) {
    MapFileDescription file;
    file.fileName = kResultMapFile;
    file.map.settings.width = 20;
    file.map.settings.height = 15;
    file.map.layers[0] = MapLayer(20, 15);
    file.map.layers[1] = MapLayer(20, 15, 100000);
    file.map.layers[2] = MapLayer(20, 15, 100000);
    ResultWorld world;
    world.maps = {{file, 0}};
    world.tileset.tileFlags.assign(40, 0);
    world.tileset.tileTags.assign(40, 0);
    const std::vector<EventCommand> commands = {SetSystemString(30, "Picture/sky.png\r\n16\r\n-8\r\n5000"),
                                                SetSystemString(31, "Picture/nofog.png\n3"), Code(kCodeWait, {2})};
    GameDescription game = ResultGame(commands, "\\sys[66] \\sys[67] \\sys[68] \\sysS[30] \\sys[61] \\sys[62]", world);
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    std::vector<uint32_t> pixels(640 * 480, 0xFF6080C0);
    std::filesystem::create_directories(folder.path() / "Data" / "Picture");
    ASSERT_TRUE(WritePngFile((folder.path() / "Data" / "Picture" / "sky.png").string(), pixels.data(), 640, 480));
    const PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // The panorama: number -2, its speeds, the name alone; the fog's image is missing: reported,
    // its number stays, its speed line still counts.
    EXPECT_EQ(ReadResult(folder.path()), "-2 16 -8 Picture/sky.png -1 3");
    const std::string log = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    EXPECT_NE(log.find("Picture/nofog.png"), std::string::npos) << log;
    EXPECT_EQ(log.find("sky.png"), std::string::npos) << log;
}

}  // namespace
