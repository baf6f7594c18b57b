// The bundled demo as make-demo writes it, plain and packed: both start and end cleanly in the
// real player, every sound its database names is a WAV file it ships, and its common event is
// called by one of its map events.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/map_file.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class DemoRun : public testing::TestWithParam<bool> {};

TEST_P(DemoRun, StartsAndClosesCleanly) {
    TempFolder demo;
    ASSERT_TRUE(MakeDemoGame(demo.path(), GetParam()));
    if (GetParam()) {
        for (const auto& entry : fs::directory_iterator(demo.path() / "Data")) {
            EXPECT_EQ(entry.path().extension(), ".zant") << entry.path() << ": the packed demo holds only archives";
        }
    }
    PlayerOptions options;
    const fs::path ini = demo.path() / "Game.ini";
    // Closed like a player closing the window, once the start-up has loaded everything.
    options.closeWhen = [ini](const std::string&) { return ReadFileText(ini).find("Start=0") != std::string::npos; };
    RunToTheEnd(demo.path(), options, 0);
    EXPECT_FALSE(fs::exists(demo.path() / "Game_ErrorLog.txt")) << ReadFileText(demo.path() / "Game_ErrorLog.txt");
}

INSTANTIATE_TEST_SUITE_P(Demo, DemoRun, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Packed" : "Plain"; });

// Whether `list` calls common event `index` (code 210 with the common-event numbering).
bool CallsCommonEvent(const std::vector<EventCommand>& list, int index) {
    for (const EventCommand& command : list) {
        if (command.args.size() >= 2 && command.args[0] == 210 && command.args[1] == 500000 + index) return true;
    }
    return false;
}

TEST(DemoContents, SoundsAreShippedAndTheCommonEventIsCalled) {
    TempFolder demo;
    ASSERT_TRUE(MakeDemoGame(demo.path(), false));
    const std::string savedFolder = DataFolderName, savedPath = DataPath;
    DataFolderName = demo.path().string() + "/Data/";
    DataPath = DataFolderName;
    ASSERT_EQ(LoadGameDat(DataPath + "BasicData/Game.dat", false), 1);
    ASSERT_EQ(LoadDatabases(false), kLoadRead);

    constexpr int kSeType = 3;
    int named = 0;
    for (int row = 0; row < g_SystemDatabase.CountRows(kSeType); ++row) {
        const std::string file = g_SystemDatabase.ReadString(kSeType, row, 0);
        if (file.empty()) continue;  // the spare rows the loader adds for sounds played by name
        ++named;
        const std::string bytes = ReadFileText(DataPath + file);
        ASSERT_GT(bytes.size(), 44u) << file;
        EXPECT_EQ(bytes.substr(0, 4), "RIFF") << file;
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ") << file;
    }

    EXPECT_GE(named, 3);

    std::vector<CommonEvent> events = MakeCommonEventList();
    ASSERT_EQ(LoadCommonEventFile(events, "BasicData/CommonEvent.dat"), 1);
    bool called = false;
    for (int row = 0; row < g_SystemDatabase.CountRows(0); ++row) {
        MapData map;
        ASSERT_TRUE(map.Load(g_SystemDatabase.ReadString(0, row, 0)));
        for (const MapEventDef& event : map.events)
            for (const EventPage& page : event.pages) called = called || CallsCommonEvent(page.commands, 0);
    }
    EXPECT_FALSE(events.empty());
    EXPECT_FALSE(events[0].commands.empty());
    EXPECT_TRUE(called) << "no map event calls the demo's common event";
    DataFolderName = savedFolder;
    DataPath = savedPath;
    g_GameInfo.SetDefaults();
}

// The number after `tag` in the bytes (a comment of the Ogg), -1 when it is not there.
int64_t TagValue(const std::string& bytes, const std::string& tag) {
    const size_t at = bytes.find(tag);
    return at == std::string::npos ? -1 : std::atoll(bytes.c_str() + at + tag.size());
}

// The village tune's loop ends where its samples end, not after them: the last Ogg page's
// granule position (the count of samples the file holds) reaches the tags' loop end.
TEST(DemoContents, TheVillageTuneHoldsEverySampleItsLoopTagsName) {
    TempFolder demo;
    ASSERT_TRUE(MakeDemoGame(demo.path(), false));
    const std::string ogg = ReadFileText(demo.path() / "Data/BGM/village.ogg");
    const size_t lastPage = ogg.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    ASSERT_GT(ogg.size(), lastPage + 14);
    int64_t samples = 0;
    for (int i = 7; i >= 0; --i) samples = samples << 8 | static_cast<uint8_t>(ogg[lastPage + 6 + static_cast<size_t>(i)]);
    const int64_t start = TagValue(ogg, "LOOPSTART="), length = TagValue(ogg, "LOOPLENGTH=");
    ASSERT_GT(start, 0);
    ASSERT_GT(length, 0);
    EXPECT_EQ(samples, start + length);
}

}  // namespace
